// Picture files: the three forms both ways, signatures, the PCX run coding,
// failures (missing, device errors, files that end early) and files from
// and for ImageMagick.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

pc::MachineConfig drive_config(const std::string& dir) {
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', dir}};
    return cfg;
}

// The folder comes first, so that it exists before the machine and outlives it.
struct ImageFolder {
    TempDir tmp;
};

struct ImageTest : ImageFolder, MachineTest {
    ImageTest() : MachineTest(drive_config(tmp.path.string())), dir(tmp.path.string()) {}
    void SetUp() override { ASSERT_EQ(TWLinit(4, 0), 0); }

    uint8_t* layer(int16_t l) { return twl::resolve_layer(l); }
    std::string host(const std::string& name) { return dir + "/" + name; }
    Bytes read_host(const std::string& name) {
        std::ifstream in(host(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void write_host(const std::string& name, const Bytes& b) {
        std::ofstream(host(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // A picture with runs of every length, lone pixels of every colour, and
    // runs that reach across row ends.
    void paint(int16_t l) {
        uint8_t* p = layer(l);
        for (int i = 0; i < 64000; ++i) p[i] = uint8_t(i < 32000 ? (i / (1 + (i >> 9) % 70)) * 37 : i * 13 + i / 320);
        std::fill(p + 639, p + 1300, 200);
    }

    std::string dir;
    uint8_t palette[768 + 16];
};

Bytes test_palette() {
    Bytes pal(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7) % 64);
    return pal;
}

// ---- round trips ----

TEST_F(ImageTest, EachFormRoundTripsPixelsAndColours) {
    struct Case {
        int16_t format;
        const char* name;
        size_t size;  // 0: depends on the picture
        bool colours;
    } cases[] = {{0, "PIC.DMP", 64007, false}, {1, "PIC.BMP", 65078, true}, {2, "PIC.PCX", 0, true}};
    const Bytes pal = test_palette();
    paint(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(TWLsaveimage(2, c.name, pal.data(), c.format), 0);
        if (c.size) {
            EXPECT_EQ(read_host(c.name).size(), c.size);
        }
        std::fill(std::begin(palette), std::end(palette), 0xEE);
        ASSERT_EQ(TWLloadimage(3, c.name, palette), 0);
        EXPECT_TRUE(std::equal(layer(2), layer(2) + 64000, layer(3)));
        if (c.colours)
            EXPECT_TRUE(std::equal(pal.begin(), pal.end(), palette));
        else
            EXPECT_TRUE(std::all_of(palette, palette + 768, [](uint8_t b) { return b == 0xEE; }));
        EXPECT_TRUE(std::all_of(palette + 768, std::end(palette), [](uint8_t b) { return b == 0xEE; }));
        TWLclearlayer(3);
    }
}

TEST_F(ImageTest, ScreenLayerSavesAndLoads) {
    const Bytes pal = test_palette();
    paint(0);
    ASSERT_EQ(TWLsaveimage(0, "SCREEN.PCX", pal.data(), 2), 0);
    ASSERT_EQ(TWLloadimage(1, "screen.pcx", palette), 0);
    EXPECT_TRUE(std::equal(layer(0), layer(0) + 64000, layer(1)));
}

TEST_F(ImageTest, HeadersAreWrittenAsTheTemplates) {
    const Bytes pal = test_palette();
    ASSERT_EQ(TWLsaveimage(1, "A.DMP", nullptr, 0), 0);
    ASSERT_EQ(TWLsaveimage(1, "A.BMP", pal.data(), 1), 0);
    ASSERT_EQ(TWLsaveimage(1, "A.PCX", pal.data(), 2), 0);
    Bytes dmp = read_host("A.DMP"), bmp = read_host("A.BMP"), pcx = read_host("A.PCX");
    EXPECT_TRUE(std::equal(st().dump_header, st().dump_header + 7, dmp.begin()));
    EXPECT_TRUE(std::equal(st().bmp_header, st().bmp_header + 54, bmp.begin()));
    EXPECT_TRUE(std::equal(st().pcx_header, st().pcx_header + 128, pcx.begin()));
    // BMP palette entries are blue, green, red, 0, times four.
    EXPECT_EQ(bmp[54], pal[2] << 2);
    EXPECT_EQ(bmp[55], pal[1] << 2);
    EXPECT_EQ(bmp[56], pal[0] << 2);
    EXPECT_EQ(bmp[57], 0);
    EXPECT_EQ(pcx[pcx.size() - 769], 12);  // the palette marker
    EXPECT_EQ(pcx.back(), uint8_t(pal[767] << 2));
    EXPECT_EQ(st().file_byte, uint8_t(pal[767] << 2));  // the last byte moved
}

TEST_F(ImageTest, BmpRowsAreBottomUp) {
    const Bytes pal = test_palette();
    layer(1)[0] = 5;               // top-left
    layer(1)[199 * 320 + 1] = 6;   // bottom row, second pixel
    ASSERT_EQ(TWLsaveimage(1, "ROWS.BMP", pal.data(), 1), 0);
    Bytes bmp = read_host("ROWS.BMP");
    EXPECT_EQ(bmp[1078 + 1], 6);
    EXPECT_EQ(bmp[1078 + 199 * 320], 5);
}

TEST_F(ImageTest, AnyFormatCodeButZeroAndOneWritesPcx) {
    const Bytes pal = test_palette();
    paint(1);
    ASSERT_EQ(TWLsaveimage(1, "REF.PCX", pal.data(), 2), 0);
    const Bytes ref = read_host("REF.PCX");
    for (int16_t format : {7, -1, 32767}) {
        ASSERT_EQ(TWLsaveimage(1, "OTHER.PCX", pal.data(), format), 0) << format;
        EXPECT_EQ(read_host("OTHER.PCX"), ref) << format;
    }
}

TEST_F(ImageTest, ComponentsAboveSixtyThreeKeepTheirLowBitsTimesFour) {
    Bytes pal(768, 0);
    pal[0] = 64, pal[1] = 65, pal[2] = 255;
    ASSERT_EQ(TWLsaveimage(1, "HI.BMP", pal.data(), 1), 0);
    ASSERT_EQ(TWLsaveimage(1, "HI.PCX", pal.data(), 2), 0);
    Bytes bmp = read_host("HI.BMP"), pcx = read_host("HI.PCX");
    EXPECT_EQ(bmp[56], 0);     // red 64 -> 256 kept to 8 bits
    EXPECT_EQ(bmp[55], 4);     // green 65
    EXPECT_EQ(bmp[54], 252);   // blue 255
    const size_t p = pcx.size() - 768;
    EXPECT_EQ(pcx[p], 0);
    EXPECT_EQ(pcx[p + 1], 4);
    EXPECT_EQ(pcx[p + 2], 252);
    // Reading divides by four: 252 -> 63.
    ASSERT_EQ(TWLloadimage(2, "HI.PCX", palette), 0);
    EXPECT_EQ(palette[2], 63);
}

// ---- PCX run-length coding ----

Bytes pcx_data(const Bytes& file) { return Bytes(file.begin() + 128, file.end() - 769); }

TEST_F(ImageTest, PcxRunsReexamineTheirLastPixel) {
    const Bytes pal(768, 0);
    uint8_t* p = layer(1);
    struct Case {
        const char* what;
        void (*fill)(uint8_t*);
        Bytes start;
    } cases[] = {
        {"run, then two lone pixels", [](uint8_t* p) { p[0] = p[1] = p[2] = 5, p[3] = 9, p[4] = 7; }, {0xC2, 5, 5, 9, 7}},
        {"lone colour 100", [](uint8_t* p) { p[0] = 100, p[1] = 0; }, {0xC1, 100}},
        {"lone colour 192", [](uint8_t* p) { p[0] = 192, p[1] = 0; }, {0xC1, 192}},
        {"lone colour 63", [](uint8_t* p) { p[0] = 63, p[1] = 0; }, {63}},
        {"full row, next row differs",
         [](uint8_t* p) { std::fill(p, p + 320, 5), p[320] = 7; },
         {0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xC4, 5, 5, 7}},
        {"full row, next row the same",
         [](uint8_t* p) { std::fill(p, p + 321, 5), p[321] = 7; },
         {0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xFF, 5, 0xC5, 5, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWLclearlayer(1);
        c.fill(p);
        ASSERT_EQ(TWLsaveimage(1, "RUN.PCX", pal.data(), 2), 0);
        Bytes data = pcx_data(read_host("RUN.PCX"));
        ASSERT_GE(data.size(), c.start.size());
        EXPECT_EQ(Bytes(data.begin(), data.begin() + long(c.start.size())), c.start);
    }
}

TEST_F(ImageTest, PcxLastPixelOfThePictureHasNoFollower) {
    const Bytes pal(768, 0);
    // All zero: every row is five runs of 63 and one of 5 (its last pixel
    // equals the next row's first), but the last row's run is 4 long and the
    // picture's last pixel, without a follower, comes on its own.
    ASSERT_EQ(TWLsaveimage(1, "ZERO.PCX", pal.data(), 2), 0);
    Bytes data = pcx_data(read_host("ZERO.PCX"));
    ASSERT_EQ(data.size(), 199 * 12u + 13u);
    EXPECT_EQ(Bytes(data.begin() + 10, data.begin() + 12), (Bytes{0xC5, 0}));
    EXPECT_EQ(Bytes(data.end() - 3, data.end()), (Bytes{0xC4, 0, 0}));
}

Bytes pcx_file(const Bytes& data, const Bytes& palette_bytes) {
    Bytes f(128, 0);
    const Bytes sig = {0x0A, 0x05, 0x01, 0x08, 0, 0, 0};
    std::copy(sig.begin(), sig.end(), f.begin());
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(12);
    f.insert(f.end(), palette_bytes.begin(), palette_bytes.end());
    return f;
}

TEST_F(ImageTest, PcxRunOfZeroStoresNothingAndRunsStopAtTheEnd) {
    // C0 03: nothing; C2 04: two pixels; then 63999 - 2 pixels by runs of
    // 63 and a last run that reaches past the picture.
    Bytes data = {0xC0, 3, 0xC2, 4};
    for (int left = 63998; left > 0; left -= 63) data.insert(data.end(), {0xFF, 9});
    Bytes pal_bytes(768, 40);
    write_host("ZERORUN.PCX", pcx_file(data, pal_bytes));
    std::fill(std::begin(palette), std::end(palette), 0xEE);
    layer(2)[64000] = 0x55;  // the tail
    ASSERT_EQ(TWLloadimage(2, "ZERORUN.PCX", palette), 0);
    EXPECT_EQ(layer(2)[0], 4);
    EXPECT_EQ(layer(2)[1], 4);
    EXPECT_EQ(layer(2)[2], 9);
    EXPECT_EQ(layer(2)[63999], 9);
    EXPECT_EQ(layer(2)[64000], 0x55);
    EXPECT_EQ(palette[0], 10);
    EXPECT_EQ(palette[767], 10);
    EXPECT_EQ(palette[768], 0xEE);
}

// ---- signatures ----

Bytes bmp_like(uint32_t size_field, uint16_t bits, int32_t width, int32_t height, size_t total) {
    Bytes f(total, 0);
    f[0] = 'B', f[1] = 'M';
    for (int k = 0; k < 4; ++k) f[2 + k] = uint8_t(size_field >> 8 * k);
    for (int k = 0; k < 4; ++k) f[18 + k] = uint8_t(width >> 8 * k), f[22 + k] = uint8_t(height >> 8 * k);
    f[28] = uint8_t(bits);
    return f;
}

TEST_F(ImageTest, FilesOfOtherShapesAreRejectedUntouched) {
    Bytes pcx3 = pcx_file({0xFF, 1}, Bytes(768, 0)), pcx1 = pcx3;
    pcx3[1] = 3;   // version 3
    pcx1[3] = 1;   // 1 bit per pixel
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"24-bit BMP", bmp_like(54 + 320 * 200 * 3, 24, 320, 200, 54 + 320 * 200 * 3)},
        {"640x480 BMP", bmp_like(1078 + 640 * 480, 8, 640, 480, 1078 + 640 * 480)},
        {"PCX version 3", pcx3},
        {"PCX 1 bit per pixel", pcx1},
        {"six bytes of a dump header", Bytes{0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00}},
        {"empty file", Bytes{}},
    };
    layer(1)[77] = 33;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_host("ODD.BIN", c.file);
        std::fill(std::begin(palette), std::end(palette), 0xEE);
        EXPECT_EQ(TWLloadimage(1, "ODD.BIN", palette), 3);
        EXPECT_EQ(layer(1)[77], 33);
        EXPECT_TRUE(std::all_of(std::begin(palette), std::end(palette), [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(ImageTest, BmpThatPassesTheSignatureIsReadAs320x200FromOffset1078) {
    Bytes f = bmp_like(65078, 8, 100, 50, 65078);
    f[10] = 0x99;  // a pixel-data offset that is ignored
    f[54 + 4 * 3 + 2] = 200;                     // colour 3: red 200
    f[1078] = 3;                                 // first stored row: y = 199
    f[1078 + 199 * 320 + 319] = 4;               // last stored row: y = 0
    write_host("ODDHDR.BMP", f);
    ASSERT_EQ(TWLloadimage(1, "ODDHDR.BMP", palette), 0);
    EXPECT_EQ(layer(1)[199 * 320], 3);
    EXPECT_EQ(layer(1)[319], 4);
    EXPECT_EQ(palette[9], 50);
}

// ---- failures ----

TEST_F(ImageTest, MissingFileIsOne) {
    EXPECT_EQ(TWLloadimage(1, "NOSUCH.BMP", palette), 1);
    EXPECT_EQ(TWLloadimage(1, "NODIR\\X.BMP", palette), 1);
    EXPECT_EQ(TWLsaveimage(1, "NODIR\\X.BMP", palette, 1), 1);
    EXPECT_EQ(TWLloadimage(9, "NOSUCH.BMP", palette), 1);  // no layer 9 either
}

TEST_F(ImageTest, NonexistentLayerTouchesNoFile) {
    const Bytes pal = test_palette();
    EXPECT_EQ(TWLsaveimage(5, "L5.BMP", pal.data(), 1), 1);
    EXPECT_FALSE(fs::exists(host("L5.BMP")));
}

TEST_F(ImageTest, DeviceErrorsFailWithoutPromptAndTheVectorComesBack) {
    const pc::FarAddr before = mem().vector(0x24);
    const Bytes pal = test_palette();
    ASSERT_EQ(TWLsaveimage(1, "KEEP.BMP", pal.data(), 1), 0);
    machine->disk().drive('C')->write_protected = true;
    EXPECT_EQ(TWLsaveimage(1, "NEW.PCX", pal.data(), 2), 1);
    EXPECT_EQ(TWLloadimage(1, "KEEP.BMP", palette), 0);  // reading a protected disk is fine
    machine->disk().drive('C')->not_ready = true;
    EXPECT_EQ(TWLloadimage(1, "KEEP.BMP", palette), 1);
    EXPECT_EQ(TWLloadimage(1, "A:\\PIC.BMP", palette), 1);  // floppy drive without a disk
    EXPECT_EQ(machine->dos().prompts(), 0u);
    EXPECT_EQ(mem().vector(0x24), before);
}

TEST_F(ImageTest, FilesThatEndEarlyAreTwoAndStoreNoMore) {
    const Bytes pal = test_palette();
    paint(1);
    ASSERT_EQ(TWLsaveimage(1, "FULL.DMP", pal.data(), 0), 0);
    ASSERT_EQ(TWLsaveimage(1, "FULL.BMP", pal.data(), 1), 0);
    ASSERT_EQ(TWLsaveimage(1, "FULL.PCX", pal.data(), 2), 0);
    const Bytes dmp = read_host("FULL.DMP"), bmp = read_host("FULL.BMP"), pcx = read_host("FULL.PCX");
    struct Case {
        const char* what;
        const Bytes& full;
        size_t keep;
    } cases[] = {
        {"dump header only", dmp, 7},        {"dump pixels cut", dmp, 30000},
        {"BMP header cut", bmp, 20},         {"BMP palette cut", bmp, 54 + 4 * 100 + 2},
        {"BMP rows cut", bmp, 1078 + 320 * 50 + 7},
        {"PCX header cut", pcx, 100},        {"PCX run data cut", pcx, 128 + 1000},
        {"PCX run cut before its colour", pcx, 0},  // set below
        {"PCX without its marker", pcx, pcx.size() - 769},
        {"PCX palette cut", pcx, pcx.size() - 300},
    };
    // Find a run byte in the data to cut right after it.
    size_t run_at = 128;
    while (pcx[run_at] < 0xC0) ++run_at;
    cases[7].keep = run_at + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_host("CUT.BIN", Bytes(c.full.begin(), c.full.begin() + long(c.keep)));
        std::fill(std::begin(palette), std::end(palette), 0xEE);
        layer(2)[64000] = 0x55;
        EXPECT_EQ(TWLloadimage(2, "CUT.BIN", palette), 2);
        EXPECT_EQ(layer(2)[64000], 0x55);
        EXPECT_TRUE(std::all_of(palette + 768, std::end(palette), [](uint8_t b) { return b == 0xEE; }));
    }
}

// ---- ImageMagick ----

bool have_imagemagick() { return std::system("convert -version >/dev/null 2>&1 && identify -version >/dev/null 2>&1") == 0; }

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST_F(ImageTest, ImageMagickReadsOurBmpAndPcx) {
    if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) not installed";
    const Bytes pal = test_palette();
    paint(1);
    for (const char* name : {"IM.BMP", "IM.PCX"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(TWLsaveimage(1, name, pal.data(), name[3] == 'B' ? 1 : 2), 0);
        EXPECT_EQ(run("identify -format '%w %h' " + host(name)), "320 200");
        ASSERT_EQ(std::system(("convert " + host(name) + " -depth 8 rgb:" + host("OUT.RGB")).c_str()), 0);
        Bytes rgb = read_host("OUT.RGB");
        ASSERT_EQ(rgb.size(), 192000u);
        int wrong = 0;
        for (int i = 0; i < 64000; ++i) {
            const uint8_t c = layer(1)[i];
            for (int k = 0; k < 3; ++k) wrong += rgb[3 * i + k] != uint8_t(pal[3 * c + k] << 2);
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageTest, PicturesWrittenByImageMagickLoad) {
    if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) not installed";
    // 256 distinct colours whose components are multiples of four, so they
    // survive the division by four exactly.
    Bytes ppm;
    const std::string head = "P6\n320 200\n255\n";
    ppm.assign(head.begin(), head.end());
    auto colour = [](int i) { return Bytes{uint8_t((i & 63) * 4), uint8_t((i >> 6) * 64 + 8), uint8_t(252 - (i & 15) * 8)}; };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            Bytes c = colour((x + 3 * y) & 255);
            ppm.insert(ppm.end(), c.begin(), c.end());
        }
    write_host("SRC.PPM", ppm);
    struct Case {
        const char* name;
        const char* options;
    } cases[] = {{"FROMIM.BMP", "-type Palette -compress None BMP3:"}, {"FROMIM.PCX", "-type Palette PCX:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::system(("convert " + host("SRC.PPM") + " " + c.options + host(c.name)).c_str()), 0);
        int16_t r = TWLloadimage(2, c.name, palette);
        if (r == 3) {
            ADD_FAILURE() << "ImageMagick's header does not pass the seven-byte test";
            continue;
        }
        ASSERT_EQ(r, 0);
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t p = layer(2)[320 * y + x];
                Bytes want = colour((x + 3 * y) & 255);
                for (int k = 0; k < 3; ++k) wrong += uint8_t(palette[3 * p + k] << 2) != want[k];
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
