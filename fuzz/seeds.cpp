// twl_fuzz_seeds OUTDIR: writes a small seed corpus for each fuzz target into
// OUTDIR/NAME/, made with the library itself (pictures, a blender map, the
// demo's font) and written out in each target's input layout.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <tarnwell/kit/pictures.hpp>

#include "fuzz/common.h"
#include "host/wav_writer.h"
#include "tools/assets.h"

namespace fs = std::filesystem;
using namespace twl_fuzz;

namespace {

// Every seed goes below this folder. It must be set before the first call of seed, so main fills
// it in ahead of the builders.
fs::path out_dir;

// One file is one whole input. The view's length decides the size, so zero bytes inside the data
// are kept, and binary mode keeps line ends as they are. A second seed with the same target and
// name replaces the first.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::create_directories(out_dir / target);
    std::ofstream(out_dir / target / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Builds an input in the layout the Reader takes apart.
struct Writer {
    std::string s;
    // Keeps only the low eight bits and returns the writer itself, so fields can be chained in the
    // order the target reads them.
    Writer& u8(int v) { return s += char(uint8_t(v)), *this; }
    // Low byte first. Negative coordinates are given as their 16-bit pattern: 0xFFF0 becomes F0
    // FF, which a signed read takes as -16.
    Writer& u16(int v) { return u8(v & 255).u8((v >> 8) & 255); }
    // The length goes in front as a single byte, so a text must stay below 256 bytes; a longer one
    // would have its length wrapped and the fields after it misread.
    Writer& text(std::string_view t) { return u8(int(t.size())), s += t, *this; }
    Writer& raw(std::string_view t) { return s += t, *this; }
};

// The result only points into the array, so the array must outlive it; callers keep theirs in a
// local variable.
template <size_t N>
std::string_view bytes_of(const std::array<uint8_t, N>& a) {
    return {reinterpret_cast<const char*>(a.data()), N};
}

// The title picture in the three forms, and a plain one as a small PCX.
void pictures() {
    TempDir drive;
    Session session(drive.path);
    TWLinit(4, 0);
    twl_assets::draw_title(1);
    const std::array<uint8_t, 768> palette = twl_assets::title_palette();
    const char* names[] = {"TITLE.DMP", "TITLE.BMP", "TITLE.PCX"};
    for (int16_t form = 0; form <= 2; ++form) TWLsaveimage(1, names[form], palette.data(), form);
    TWLboxf(2, 10, 10, 300, 100, 7);
    TWLsaveimage(2, "PLAIN.PCX", palette.data(), 2);
    for (const char* n : {"TITLE.DMP", "TITLE.BMP", "TITLE.PCX", "PLAIN.PCX"}) seed("image", n, drive.read(n));
}

void blender_map() {
    TempDir drive;
    Session session(drive.path);
    TWLinit(1, 0);
    TWLinitbmap();
    for (int i = 0; i < 256; ++i) TWLsetbmap(1, int16_t(i), int16_t(255 - i));
    TWLsavebmap("BLEND.MAP");
    seed("bmap", "identity-and-one-row", drive.read("BLEND.MAP") + "\x01");
    seed("bmap", "short", drive.read("BLEND.MAP").substr(0, 1000));
}

// Draws and measures text in each style, in and around the clip box.
std::string text_ops() {
    Writer w;
    // The font target reads operation, layer, x, y, colour and text each time, used or not, and
    // only then an extra argument. So the box's right edge 299 sits in the colour field, and the
    // empty text must come before the bottom edge 179.
    w.u8(5).u8(0).u16(20).u16(20).u16(299).text("").u16(179);    // clip box
    w.u8(0).u8(1).u16(10).u16(30).u16(15).text("Totaly custom fonts !");
    w.u8(1).u8(1).u16(300).u16(190).u16(14).text("Bold").u16(2);
    w.u8(1).u8(0).u16(0xFFF0).u16(10).u16(14).text("italic").u16(4 | 8);
    // 0x84 % 8 is still 4, while the high bit chooses TWLtextbackon; the colour field, 3, is the
    // back colour.
    w.u8(4 | 0x80).u8(0).u16(0).u16(0).u16(3).text("");
    w.u8(0).u8(2).u16(100).u16(195).u16(9).text("under the edge");
    w.u8(2).u8(0).u16(0).u16(0).u16(0).text("width");
    w.u8(3).u8(0).u16(15).u16(0).u16(0).text("");
    w.u8(0).u8(3).u16(5).u16(5).u16(1).text("all styles");
    return w.s;
}

void fonts() {
    const std::array<uint8_t, 2305> font = twl_assets::hitech_font();
    // The leading word is the length of the font file. With 2305 the target installs the font;
    // with 0, as in the next seed, it keeps the built-in one.
    seed("font", "hitech", Writer().u16(2305).raw(bytes_of(font)).raw(text_ops()).s);
    seed("font", "default-font", Writer().u16(0).raw(text_ops()).s);
}

void drawing() {
    Writer w;
    // The target takes four coordinates and a colour for each operation before looking at it, so
    // unused ones are filled with zeros. Arguments peculiar to a routine follow the colour.
    w.u8(0).u8(0).u16(10).u16(10).u16(309).u16(189).u16(0);          // clip box
    w.u8(1).u8(1).u16(5).u16(5).u16(0).u16(0).u16(3);                // pset
    w.u8(3).u8(1).u16(0xFF00).u16(50).u16(400).u16(150).u16(4);      // line
    w.u8(4).u8(2).u16(0xFFF0).u16(0xFFF0).u16(330).u16(210).u16(5);  // box
    w.u8(5).u8(0).u16(100).u16(100).u16(200).u16(150).u16(6);        // boxf
    // The colour, 7, stands before the third corner: the corners are (160, -50), (0, 250) and
    // (340, 100).
    w.u8(6).u8(3).u16(160).u16(0xFFCE).u16(0).u16(250).u16(7).u16(340).u16(100);  // tri
    // Colour 1 belongs to (10, 10). The rest follows as the third corner (150, 190), then 200 for
    // the second corner and 250 for the third.
    w.u8(7).u8(4).u16(10).u16(10).u16(300).u16(20).u16(1).u16(150).u16(190).u16(200).u16(250);  // gtri
    w.u8(8).u8(1).u16(3).u16(0xFFFF).u16(0).u16(0).u16(0);           // scroll
    w.u8(9).u8(2).u16(160).u16(100).u16(200).u16(50).u16(8);         // ellipse
    // The map is made first, since the entry set next and the blended box after it work on it.
    w.u8(14 | 0x80).u8(0).u16(0).u16(0).u16(0).u16(0).u16(0);        // the map
    w.u8(14).u8(0).u16(9).u16(0).u16(0).u16(0).u16(77);
    w.u8(13).u8(1).u16(0xFFFB).u16(0).u16(400).u16(300).u16(9);      // bboxf
    w.u8(11).u8(1).u16(0).u16(0).u16(0).u16(0).u16(0).u8(2);         // copylayer
    w.u8(12).u8(0).u16(0).u16(0).u16(0).u16(0).u16(0).u8(3);         // copytranslayer
    w.u8(2).u8(1).u16(5).u16(5).u16(0).u16(0).u16(0);                // point
    w.u8(10).u8(4).u16(0).u16(0).u16(0).u16(0).u16(0);               // clearlayer
    seed("draw", "each-routine", w.s);
}

// A 16x8 sprite of the input layout: its two words, a pixel count, pixels.
std::string sprite_bytes() {
    Writer w;
    // The width word holds the width times eight, so 128 means 16 pixels. With height 8 that gives
    // 128 pixels, the number in the third word.
    w.u16(16 * 8).u16(8).u16(128);
    for (int i = 0; i < 128; ++i) w.u8(i % 5 == 0 ? 0 : i);
    return w.s;
}

void sprite_puts() {
    Writer w;
    w.u8(0).u8(0).u16(20).u16(20).u16(250).u16(150);                 // clip box
    w.u8(2).u8(1).u16(0).u16(0).u16(15).u16(7);                      // get
    w.u8(3).u8(1).u16(0xFFF8).u16(15).raw(sprite_bytes());           // put
    w.u8(1 | 0x80).u8(0).u16(0).u16(0);                              // opaque
    w.u8(4).u8(2).u16(315).u16(199).raw(sprite_bytes());             // fput
    w.u8(5).u8(3).u16(100).u16(100).u16(40).u16(0xFFFF).raw(sprite_bytes());  // sput
    w.u8(6).u8(4).u16(200).u16(30).u16(37).u16(250).raw(sprite_bytes());      // rput
    w.u8(9).u8(0).u16(0).u16(0).u8(1).u16(5).u16(1).u16(200);        // the map
    w.u8(7).u8(1).u16(30).u16(30).raw(sprite_bytes());               // bput
    w.u8(8).u8(1).u16(10).u16(10).u16(60).u16(40).u8(2).u16(0xFFF0).u16(190);  // copybox
    w.u8(8).u8(0).u16(300).u16(0).u16(340).u16(20).u8(3).u16(5).u16(5);
    seed("put", "each-routine", w.s);
}

void disk() {
    Writer w;
    w.u8(0).text("NEW.TXT");                          // create
    // DOS gives handles 0 to 4 to the standard devices, so 5 is the handle expected for the first
    // file opened.
    w.u8(4).u8(5).text("some bytes");                 // write
    // Origin 0 counts from the start, and the offset is sent low word first. From byte 2, eight of
    // the ten bytes written remain for the read of 100.
    w.u8(5).u8(5).u8(0).u16(2).u16(0);                // seek
    w.u8(3).u8(5).u16(100);                           // read
    w.u8(2).u8(5);                                    // close
    w.u8(1).u8(2).text("games\\save.dat");            // open both ways
    w.u8(3).u8(5).u16(4);
    w.u8(6).text("\\GAMES\\DEEP");                    // chdir
    w.u8(6).text("..\\..");
    // Segment, then offset: 0910:1000 is linear address 0xA100.
    w.u8(7).u16(0x0910).u16(0x1000);                  // DTA
    // 0x37 asks for read-only, hidden, system, folder and archive entries, but not volume labels.
    w.u8(8).u16(0x37).text("*.*");                    // find first
    w.u8(9).u8(9).u8(9);                              // find next
    w.u8(10).u8(0);                                   // current directory
    w.u8(14).u16(0x16).text("*.*");                   // TWLdir
    w.u8(14).u16(0x16).text("");
    w.u8(11).u8(3).u8(12);                            // D:
    w.u8(0).text("C:\\OUT.PCX");
    w.u8(16).u16(2);                                  // TWLsetdrive C:
    w.u8(17).u16(2).text("SHOT.PCX");                 // TWLsaveimage
    w.u8(19 | 0x80).text("SHOT.PCX");                 // TWLloadimage
    w.u8(18).text("MAP.DAT");                         // TWLsavebmap
    w.u8(19).text("MAP.DAT");                         // TWLloadbmap
    w.u8(15).u8(13).u8(1);                            // TWLpath, drive map
    seed("disk", "each-service", w.s);
    Writer links;
    links.u8(1).u8(0).text("INLINK.TXT").u8(3).u8(5).u16(50);
    // Both paths lead out of the drive, one by a link to a file, the other through a linked
    // folder.
    links.u8(1).u8(0).text("EVIL.TXT").u8(1).u8(0).text("OUTDIR\\VICTIM.TXT");
    links.u8(6).text("DIRLINK").u8(8).u16(0x10).text("*.*").u8(6).text("\\");
    links.u8(1).u8(0).text("PIPE").u8(1).u8(0).text("LONGNA~1.JPE").u8(3).u8(5).u16(10);
    seed("disk", "links", links.s);
}

void scripts() {
    seed("script", "menu", "# the title fades in, then the main menu waits for keys\n"
                           "400 capture menu.png\n400 text\n401 tap Down; 403 tap Down; 405 tap Down\n407 tap Enter\n");
    seed("script", "every-command", "0 press LShift\n1 release LShift\n2 tap 0x1C\n3 tap 0xE048\n"
                                    "250ms type \"Hi \\\"there\\\"\\n\\\\\"\n5 capture\n6 text\n1.5s quit\n800us tap F12\n");
    seed("script", "wait-pixel", "0 press Pause\n2 wait-pixel 10 20 7 30\n0 capture\n3 wait-pixel 0 0 0xAAAAAA\n1ms tap PrintScreen\n");
    // Floods: every input command many times in the few frames a run has,
    // and outputs under every kind of name the capture folder holds (see
    // script_fuzz.cpp), each once: a capture costs a PNG.
    const char* inputs[] = {
        "mouse-by 32767 -32768", "mouse-by -32768 32767", "mouse-to 319 199", "mouse-press left", "mouse-release left",
        "mouse-press right", "mouse-release right", "stick 0 100 -100", "stick 1 -100 100", "stick-press 0 1",
        "stick-release 0 1", "press Up", "release Up", "tap Enter", "type \"ab\"",
    };
    const char* outputs[] = {
        "capture", "text", "capture a.png", "capture sub/b.png", "capture link.png", "capture away/x.png",
        "capture fifo.png", "capture sub/../c.png", "text sub/t.txt", "text link.png", "inspect v.png 5 5",
        "inspect away/v.png",
    };
    std::string flood;
    for (int i = 0; i < 3000; ++i) flood += std::to_string(i % 24) + " " + inputs[i % std::size(inputs)] + "\n";
    for (size_t i = 0; i < std::size(outputs); ++i) flood += std::to_string(i * 2) + " " + outputs[i] + "\n";
    seed("script", "flood", flood);
    std::string mice;
    for (int i = 0; i < 8193; ++i) mice += "1 mouse-by 32767 0;";
    seed("script", "mouse-flood", mice);
}

void options() {
    using namespace std::string_literals;
    seed("options", "headless", "--headless\0--frames\0"s "100\0--script-text\0"s "10 tap Enter; 20 quit\0--cpu=386"s);
    seed("options", "machine", "--ems-pages\0"s "15\0--conventional-kb=10\0--no-ems\0--data\0~/data\0--capture-dir\0~/"s);
    seed("options", "script-file", "--headless\0--script\0~/demo.txt\0--hashes\0h.txt\0--square-pixels\0--fullscreen"s);
    seed("options", "help", "--help"s);
    // Every card option, bases over other devices' ports among them.
    seed("options", "card", "--headless\0--sb-base\0"s "240\0--sb-irq\0"s "5\0--sb-dma\0"s "3\0--sb-version\0"s "4.05\0--blaster\0A240 I5 D3 T6"s);
    for (const char* base : {"200", "3C0", "3D0", "3F0", "210"})
        seed("options", std::string("base-") + base, "--headless\0--frames\0"s "4\0--sb-base\0"s + base);
    seed("options", "no-card", "--headless\0--no-sound\0--sb-base=3C0\0--blaster=\0--joysticks\0"s "0\0--no-mouse"s);
    // Outputs to odd places in the target's folder: a FIFO, a folder, a link
    // out, a missing folder; captures of a script into it.
    seed("options", "odd-outputs", "--headless\0--hashes\0~/out/fifo\0--record\0~/out/folder\0--capture-last\0"s
                                   "~/out/link.png\0--audio\0~/none/a.wav\0--capture-dir\0~/out\0--script-text\0"s
                                   "1 capture link.png; 2 text fifo; 3 capture a.png"s);
    seed("options", "outputs", "--headless\0--hashes\0~/out/h.txt\0--record\0~/out/r.gif\0--capture-last\0"s
                               "~/out/l.png\0--audio\0~/out/a.wav\0--capture-dir\0~/out\0--script\0~/demo.txt"s);
    seed("options", "script-odd", "--headless\0--script\0~/out/fifo\0--script\0~/out/folder"s);
}

// The sound example's WAV files through both loaders, and spoilt ones.
void sounds() {
    TempDir folder;
    auto wav = [&](const std::vector<uint8_t>& samples) {
        host::write_wav((folder.path / "S.WAV").string(), samples.data(), samples.size(), 11025);
        return folder.read("S.WAV");
    };
    const std::string bell = wav(twl_assets::bell_sound()), tick = wav(twl_assets::tick_sound());
    const std::string drum = wav(twl_assets::drum_sound()), tone = wav(twl_assets::tone_sound());
    // Mode byte: bit 0 raw, bit 1 no file, bits 2..4 the slot, bit 5 no slots.
    seed("sound", "bell", Writer().u8(0).raw(bell).s);
    seed("sound", "tick-slot-3", Writer().u8(2 << 2).raw(tick).s);
    seed("sound", "drum-raw", Writer().u8(1 | 1 << 2).u16(0).u16(44).u16(2000).raw(drum).s);
    seed("sound", "tone-raw-past-its-end", Writer().u8(1).u16(0).u16(3000).u16(0xFFFF).raw(tone.substr(0, 3100)).s);
    std::string stereo = tone;
    stereo[22] = 2;
    seed("sound", "stereo", Writer().u8(0).raw(stereo).s);
    seed("sound", "ends-inside-the-header", Writer().u8(0).raw(bell.substr(0, 40)).s);
    seed("sound", "no-slots", Writer().u8(32).raw(drum).s);
}

// The toolkit's loaders: a small sheet in each picture format, the toolkit
// example's 16-bit stereo chime, and a WAV of floating-point samples.
void kit() {
    TempDir drive;
    Session session(drive.path);
    TWLinit(1, 0);
    twl_assets::write_sheet();
    twl::Picture sheet;
    twl::load_picture("SHIPS.PNG", sheet);
    const std::pair<twl::PictureFormat, const char*> forms[] = {
        {twl::PictureFormat::png, "sheet.png"}, {twl::PictureFormat::bmp, "sheet.bmp"}, {twl::PictureFormat::pcx, "sheet.pcx"}};
    for (const auto& [format, name] : forms) {
        twl::save_picture("OUT.PIC", sheet, format);
        seed("kit", name, drive.read("OUT.PIC"));
    }
    const std::vector<uint8_t> chime = twl_assets::chime_wav();
    std::string wav(chime.begin(), chime.end());
    seed("kit", "chime.wav", wav);
    wav[20] = 3, wav[34] = 32, wav[32] = 8;  // the same bytes read as floating point, 2 x 32 bits
    seed("kit", "float.wav", wav.substr(0, 4000));
}

// "hand.cur", whole and cut short, with places for the pointer after it.
void cursors() {
    const std::array<uint8_t, 64> hand = twl_assets::hand_cursor();
    seed("cursor", "hand", bytes_of(hand));
    seed("cursor", "hand-placed", Writer().raw(bytes_of(hand)).u16(100).u16(50).u16(3).u16(4).s);
    // (319, 199) is the last pixel of the 320 by 200 screen, and 0xFFF8 is -8.
    seed("cursor", "hand-at-the-corner", Writer().raw(bytes_of(hand)).u16(319).u16(199).u16(0xFFF8).u16(0xFFF8).s);
    seed("cursor", "short", bytes_of(hand).substr(0, 40));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: twl_fuzz_seeds OUTDIR\n");
        return 2;
    }
    out_dir = argv[1];
    pictures();
    blender_map();
    fonts();
    drawing();
    sprite_puts();
    disk();
    scripts();
    options();
    sounds();
    kit();
    cursors();
    return 0;
}
