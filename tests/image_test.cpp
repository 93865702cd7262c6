// Picture files: the three forms both ways, signatures, the PCX run coding,
// failures (missing, device errors, files that end early) and files from
// and for ImageMagick.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "commands.h"
#include "fixture.h"
#include "full_disk.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct ImageTest : DriveTest {
    ImageTest() : dir(drive.path.string()) {}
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

    // The painted picture saved in the three forms, as their files' bytes:
    // screen dump, BMP, PCX.
    std::array<Bytes, 3> saved_forms(const Bytes& pal) {
        paint(1);
        std::array<Bytes, 3> files;
        const char* names[3] = {"FULL.DMP", "FULL.BMP", "FULL.PCX"};
        for (int16_t f = 0; f < 3; ++f) {
            EXPECT_EQ(TWLsaveimage(1, names[f], pal.data(), f), 0);
            files[size_t(f)] = read_host(names[f]);
        }
        return files;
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
    const auto [dmp, bmp, pcx] = saved_forms(test_palette());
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

// ---- the reader and writer in blocks ----

// Loading as if every byte moved on its own through the file transfer byte,
// BMP rows and dump pixels in one transfer each: what the loader must leave
// in the layer, the palette and the transfer byte, for any file. A file
// given with `fail_at` fails the transfer that would read that byte.
struct OneByOne {
    const Bytes& file;
    uint8_t& cell;
    size_t fail_at = SIZE_MAX;
    size_t pos = 0;
    bool failed = false;

    bool byte(uint8_t& b) {
        if (pos >= fail_at) return failed = true, false;
        if (pos >= file.size()) return false;
        b = cell = file[pos++];
        return true;
    }
    bool block(uint8_t* dst, size_t n) {
        if (pos + n > fail_at && fail_at < file.size()) return failed = true, false;
        const size_t k = std::min(n, file.size() - pos);
        std::copy_n(file.begin() + long(pos), k, dst);
        pos += k;
        return k == n;
    }
    int16_t load(uint8_t* pixels, uint8_t* palette) {
        const Bytes sig[3] = {{0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA}, {0x42, 0x4D, 0x36, 0xFE, 0, 0, 0}, {0x0A, 5, 1, 8, 0, 0, 0}};
        Bytes head(7);
        for (uint8_t& b : head)
            if (!byte(b)) return failed ? 2 : 3;
        uint8_t b, c;
        auto skip = [&](int n) {
            for (; n > 0; --n)
                if (!byte(b)) return false;
            return true;
        };
        if (head == sig[0]) return block(pixels, 64000) ? 0 : 2;
        if (head == sig[1]) {
            if (!skip(47)) return 2;
            for (int i = 0; i < 256; ++i) {
                uint8_t e[4];
                for (uint8_t& x : e)
                    if (!byte(x)) return 2;
                palette[3 * i] = e[2] >> 2, palette[3 * i + 1] = e[1] >> 2, palette[3 * i + 2] = e[0] >> 2;
            }
            for (int r = 0; r < 200; ++r)
                if (!block(pixels + 320 * (199 - r), 320)) return 2;
            return 0;
        }
        if (head != sig[2]) return 3;
        if (!skip(121)) return 2;
        for (int filled = 0; filled < 64000;) {
            if (!byte(b)) return 2;
            if (b < 0xC0) {
                pixels[filled++] = b;
                continue;
            }
            if (!byte(c)) return 2;
            for (int k = b - 0xC0; k > 0 && filled < 64000; --k) pixels[filled++] = c;
        }
        if (!skip(1)) return 2;
        for (int i = 0; i < 768; ++i) {
            if (!byte(b)) return 2;
            palette[i] = b >> 2;
        }
        return 0;
    }
};

// What a load leaves behind, the bytes of the layer's tail included.
struct Outcome {
    int16_t result;
    Bytes layer, palette;
    uint8_t cell;
    bool operator==(const Outcome&) const = default;
};

struct BlockTest : ImageTest {
    // Layer 2 and the palette start as a pattern, the transfer byte as 5Ah.
    BlockTest() : start_layer(65536), start_palette(784) {
        for (int i = 0; i < 65536; ++i) start_layer[i] = uint8_t(i * 7 + 3);
        for (int i = 0; i < 784; ++i) start_palette[i] = uint8_t(0xEE - i);
    }
    void prime() {
        std::copy(start_layer.begin(), start_layer.end(), layer(2));
        std::copy(start_palette.begin(), start_palette.end(), palette);
        st().file_byte = 0x5A;
    }
    Outcome load(const Bytes& file) {
        write_host("BLOCK.BIN", file);
        prime();
        const int16_t r = TWLloadimage(2, "BLOCK.BIN", palette);
        return {r, Bytes(layer(2), layer(2) + 65536), Bytes(palette, palette + 784), st().file_byte};
    }
    Outcome expected(const Bytes& file, size_t fail_at = SIZE_MAX) {
        Outcome o{0, start_layer, start_palette, 0x5A};
        OneByOne ref{file, o.cell, fail_at};
        o.result = ref.load(o.layer.data(), o.palette.data());
        return o;
    }
    Bytes start_layer, start_palette;
};

// A PCX file whose data holds a run byte at file offset `run_at`, with its
// colour right behind it, the rest lone pixels and short runs.
Bytes pcx_with_run_at(size_t run_at) {
    Bytes data;
    while (128 + data.size() < run_at) {
        const size_t i = data.size();
        if (i % 5 == 4) data.insert(data.end(), {uint8_t(0xC0 + i % 4), uint8_t(i)});
        else data.push_back(uint8_t(i % 191));
    }
    data.resize(run_at - 128);
    data.insert(data.end(), {0xFF, 0x21});
    for (size_t i = 0; data.size() < 80000; ++i) data.insert(data.end(), {uint8_t(0xC1 + i % 7), uint8_t(i)});
    Bytes pal(768);
    for (int i = 0; i < 768; ++i) pal[i] = uint8_t(i * 5);
    return pcx_file(data, pal);
}

TEST_F(BlockTest, LoadsMatchReadingOneByteAtATimeAtEveryCut) {
    const std::array<Bytes, 3> saved = saved_forms(test_palette());
    std::vector<std::pair<std::string, Bytes>> files = {{"dump", saved[0]}, {"BMP", saved[1]}, {"PCX", saved[2]}};
    const size_t headers = files.size();
    // Run bytes right before, on and behind the block boundaries.
    for (size_t at : {32766, 32767, 32768, 65535, 65536}) files.push_back({"PCX run at " + std::to_string(at), pcx_with_run_at(at)});
    const size_t block = 32768;
    for (size_t f = 0; f < files.size(); ++f) {
        const auto& [what, full] = files[f];
        // Cuts around every block boundary and just before the end, and for
        // the saved pictures at the ends of the signature, headers and palettes.
        std::vector<size_t> cuts;
        if (f < headers) cuts = {0, 1, 6, 7, 8, 53, 54, 55, 127, 128, 129, 1077, 1078, 1079};
        for (size_t b = block; b < full.size() + block; b += block)
            for (size_t d = 0; d < 3; ++d) cuts.insert(cuts.end(), {b - d, b + d + 1});
        for (size_t d = 0; d < 770; d += d < 2 ? 1 : 383) cuts.push_back(full.size() - d);
        for (size_t cut : cuts) {
            if (cut > full.size()) continue;
            SCOPED_TRACE(what + " cut at " + std::to_string(cut));
            const Bytes file(full.begin(), full.begin() + long(cut));
            EXPECT_EQ(load(file), expected(file));
        }
    }
}

// A device that makes drive C: not ready at a given machine time, and
// write-protected, as a disk pulled out in the middle of a transfer.
struct DiskPull : pc::Device {
    pc::Machine& m;
    pc::Nanos at;
    DiskPull(pc::Machine& machine, pc::Nanos when) : m(machine), at(when) { m.add_device(*this); }
    pc::Nanos next_event() const override { return at; }
    void run(pc::Nanos) override {
        m.disk().drive('C')->not_ready = true;
        at = pc::kNever;
    }
};

TEST_F(BlockTest, DeviceErrorInTheMiddleFailsAsAByteByByteLoadWould) {
    const Bytes pal = test_palette();
    paint(1);
    const pc::FarAddr vector = mem().vector(0x24);
    for (auto [format, name] : {std::pair{0, "MID.DMP"}, {1, "MID.BMP"}, {2, "MID.PCX"}}) {
        ASSERT_EQ(TWLsaveimage(1, name, pal.data(), int16_t(format)), 0);
        const Bytes file = read_host(name);
        write_host("BLOCK.BIN", file);
        bool saw_failure = false;
        for (int calls = 1;; ++calls) {
            SCOPED_TRACE(std::string(name) + ", disk pulled at service call " + std::to_string(calls));
            machine->disk().drive('C')->not_ready = false;
            prime();
            DiskPull pull(*machine, machine->clock().now() + calls * pc::kBusCost);
            const int16_t r = TWLloadimage(2, "BLOCK.BIN", palette);
            machine->disk().drive('C')->not_ready = false;
            pull.at = pc::kNever;
            EXPECT_EQ(machine->dos().prompts(), 0u);
            EXPECT_EQ(mem().vector(0x24), vector);
            if (r == 0) break;
            if (r == 1) continue;  // the guard's own calls or the open
            ASSERT_EQ(r, 2);
            saw_failure = true;
            const Outcome got{r, Bytes(layer(2), layer(2) + 65536), Bytes(palette, palette + 784), st().file_byte};
            // Some byte of the file was the first whose transfer failed. Only
            // positions that could leave this transfer byte are tried: the
            // start, the dump's pixels, each BMP row, and those that follow a
            // byte of that value.
            bool matched = false;
            for (size_t at = 0; at < file.size() && !matched; ++at)
                if (at == 0 || at == 7 || (at >= 1078 && (at - 1078) % 320 == 0) || file[at - 1] == got.cell)
                    matched = got == expected(file, at);
            EXPECT_TRUE(matched);
        }
        EXPECT_TRUE(saw_failure);
        // Every handle was given back: a new file gets the first one.
        pc::DosResult h = machine->disk().open_file("BLOCK.BIN", 0);
        EXPECT_EQ(h.value, pc::Disk::kFirstFileHandle);
        machine->disk().close_file(h.value);
    }
}

TEST_F(BlockTest, SavesStopWhereTheDiskFailsAndKeepTheTransferByte) {
    const Bytes pal = test_palette();
    paint(1);
    for (auto [format, name] : {std::pair{0, "W.DMP"}, {1, "W.BMP"}, {2, "W.PCX"}}) {
        ASSERT_EQ(TWLsaveimage(1, name, pal.data(), int16_t(format)), 0);
        const Bytes full = read_host(name);
        const uint8_t last_single = format == 0 ? 0x77 : full[format == 1 ? 1077 : full.size() - 1];
        bool saw_failure = false;
        for (int calls = 1;; ++calls) {
            SCOPED_TRACE(std::string(name) + ", disk protected at service call " + std::to_string(calls));
            machine->disk().drive('C')->write_protected = false;
            st().file_byte = 0x77;
            struct Protect : DiskPull {
                using DiskPull::DiskPull;
                void run(pc::Nanos) override {
                    m.disk().drive('C')->write_protected = true;
                    at = pc::kNever;
                }
            } protect(*machine, machine->clock().now() + calls * pc::kBusCost);
            const int16_t r = TWLsaveimage(1, name, pal.data(), int16_t(format));
            machine->disk().drive('C')->write_protected = false;
            protect.at = pc::kNever;
            EXPECT_EQ(machine->dos().prompts(), 0u);
            if (r == 0) {
                EXPECT_EQ(read_host(name), full);
                EXPECT_EQ(st().file_byte, last_single);
                break;
            }
            if (r == 1) continue;
            ASSERT_EQ(r, 2);
            saw_failure = true;
            // What reached the file is the start of the whole file, and the
            // transfer byte is the byte that failed to go, or the last byte
            // that went one at a time before it.
            const Bytes part = read_host(name);
            ASSERT_LT(part.size(), full.size());
            EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin()));
            const size_t at = part.size();
            const size_t first_single = format == 0 ? SIZE_MAX : format == 1 ? 54 : 128;
            const size_t end_single = format == 1 ? 1078 : full.size();
            const uint8_t want = at < first_single ? 0x77 : full[std::min(at, end_single - 1)];
            EXPECT_EQ(st().file_byte, want);
        }
        EXPECT_TRUE(saw_failure);
    }
}

// A full disk: whether it fills early or only the last buffered bytes are
// lost when the file is closed, the save is 2 and a file link never helps.
TEST_F(ImageTest, SavesThatDoNotReachTheDiskAreTwo) {
    const Bytes pal = test_palette();
    paint(1);
    for (int16_t format : {0, 1, 2}) {
        ASSERT_EQ(TWLsaveimage(1, "WHOLE.PIC", pal.data(), format), 0);
        const size_t size = read_host("WHOLE.PIC").size();
        for (size_t room : {size_t(1000), size - 10}) {
            SCOPED_TRACE(std::to_string(format) + " with room for " + std::to_string(room));
            int16_t result;
            {
                FullDisk full(room);
                result = TWLsaveimage(1, "CUT.PIC", pal.data(), format);
            }
            EXPECT_EQ(result, 2);
            EXPECT_LE(read_host("CUT.PIC").size(), room);
        }
    }
}

// A name the folder holds as a link out of the drive is never written through.
TEST_F(ImageTest, SavesNeverWriteThroughALinkOutOfTheDrive) {
    twl_testing::TempDir outside;
    outside.write("VICTIM.TXT", "keep");
    fs::create_symlink(outside.path / "VICTIM.TXT", host("EVIL.TXT"));
    fs::create_symlink(outside.path / "NEW.TXT", host("DANGLE.BMP"));
    const Bytes pal = test_palette();
    EXPECT_EQ(TWLsaveimage(1, "EVIL.TXT", pal.data(), 0), 1);
    EXPECT_EQ(TWLsaveimage(1, "DANGLE.BMP", pal.data(), 1), 1);
    EXPECT_EQ(outside.read("VICTIM.TXT"), "keep");
    EXPECT_FALSE(fs::exists(outside.path / "NEW.TXT"));
}

// ---- ImageMagick ----

using twl_testing::have_imagemagick;
std::string run(const std::string& cmd) { return twl_testing::command_output(cmd); }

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
