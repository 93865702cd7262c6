// Fonts and text: the demo's font file read as the demo reads it (a file of
// the input's first bytes, installed when it holds a whole font image), then
// text, styles, clip boxes and further font images from the input. Text is
// drawn only inside the clip box cut to the layer, and nothing else changes.
#include "fuzz/common.h"
#include "demo/facilities.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    start_on_patterned_layers();
    drive().write("hitech.fnt", in.bytes(in.u16()));
    TWLresetfont();
    std::vector<uint8_t> font(2305);
    if (twl_demo::read_file("hitech.fnt", font.data(), 2305) == 2305) TWLsetfont(font.data());
    // Kept between inputs so that their storage is not made afresh each time.
    static Snapshot before, after;
    before.take(4);
    for (int ops = 0; ops < 32 && !in.empty(); ++ops) {
        const uint8_t op = in.u8();
        const int16_t layer = layer_number(in);
        const int16_t x = in.i16(), y = in.i16(), colour = in.i16();
        const std::string text(in.text());
        Allowed allowed = {};
        const char* name = "";
        switch (op % 8) {
            case 0: TWLprint(layer, text.c_str(), x, y, colour), name = "TWLprint", allowed = clip_box(); break;
            case 1: TWLprintstyle(layer, text.c_str(), x, y, colour, in.i16()), name = "TWLprintstyle", allowed = clip_box(); break;
            case 2: {
                const int16_t width = TWLlen(text.c_str());
                check(!text.empty() || width == 0, "TWLlen(\"\") gave " + std::to_string(width));
                name = "TWLlen";
                break;
            }
            case 3: TWLsettextstyle(x), name = "TWLsettextstyle", allowed = kStateOnly; break;
            case 4: TWLsettextbackcol(colour), (op & 0x80) ? TWLtextbackon() : TWLtextbackoff(), name = "the back colour", allowed = kStateOnly; break;
            case 5: TWLsetclipbox(x, y, colour, in.i16()), name = "TWLsetclipbox", allowed = kStateOnly; break;
            case 6: {
                // A font image from the input, 0 past its end, on the heap at its size.
                std::string_view image = in.bytes(2305);
                std::fill(font.begin(), font.end(), 0);
                std::copy(image.begin(), image.end(), font.begin());
                TWLsetfont(font.data()), name = "TWLsetfont", allowed = kStateOnly;
                break;
            }
            case 7: TWLresetfont(), name = "TWLresetfont", allowed = kStateOnly; break;
        }
        after.take(4);
        after.expect_same(before, layer, allowed, name);
        std::swap(before, after);
    }
    return 0;
}
