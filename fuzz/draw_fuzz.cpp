// The drawing routines, the layer copies and the blender-map box with
// arguments from the input: after each call, every byte outside the layer
// drawn on (and, for the routines that clip, outside the clip box cut to
// the layer) must be as it was.
#include "fuzz/common.h"

using namespace twl_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_on_patterned_layers();
    Reader in(data, size);
    // Kept between inputs so that their storage is not made afresh each time.
    static Snapshot before, after;
    before.take(4);
    for (int ops = 0; ops < 64 && !in.empty(); ++ops) {
        const uint8_t op = in.u8();
        const int16_t layer = layer_number(in);
        int16_t a = in.i16(), b = in.i16(), c = in.i16(), d = in.i16();
        const int16_t colour = in.i16();
        // The layer drawn on, what of it may change, and the routine's name.
        int target = layer;
        Allowed allowed = clip_box();
        const char* name = "";
        switch (op % 16) {
            case 0: TWLsetclipbox(a, b, c, d), name = "TWLsetclipbox", allowed = kStateOnly; break;
            case 1: TWLpset(layer, a, b, colour), name = "TWLpset"; break;
            case 2: {
                int16_t v = TWLpoint(layer, a, b);
                check(v >= 0 && v <= 255, "TWLpoint gave " + std::to_string(v));
                name = "TWLpoint", allowed = {};
                break;
            }
            case 3: TWLline(layer, a, b, c, d, colour), name = "TWLline"; break;
            case 4: TWLbox(layer, a, b, c, d, colour), name = "TWLbox", allowed = {Allowed::pixels}; break;
            case 5: TWLboxf(layer, a, b, c, d, colour), name = "TWLboxf", allowed = {Allowed::pixels}; break;
            case 6: {
                int16_t e = in.i16(), f = in.i16();
                TWLtri(layer, a, b, c, d, e, f, colour), name = "TWLtri";
                break;
            }
            case 7: {
                int16_t e = in.i16(), f = in.i16(), c2 = in.i16(), c3 = in.i16();
                TWLgtri(layer, a, b, colour, c, d, c2, e, f, c3), name = "TWLgtri";
                break;
            }
            case 8: TWLscroll(layer, a, b), name = "TWLscroll", allowed = {Allowed::pixels}; break;
            case 9: TWLellipse(layer, a, b, c, d, colour), name = "TWLellipse"; break;
            case 10: TWLclearlayer(layer), name = "TWLclearlayer", allowed = {Allowed::block}; break;
            case 11:
            case 12: {
                // Between two off-screen layers the whole block is copied.
                const int16_t dst = layer_number(in);
                if (op % 16 == 11) TWLcopylayer(layer, dst), name = "TWLcopylayer";
                else TWLcopytranslayer(layer, dst), name = "TWLcopytranslayer";
                target = dst;
                allowed = {layer > 0 && dst > 0 ? Allowed::block : Allowed::pixels};
                break;
            }
            case 13: TWLbboxf(layer, a, b, c, d, colour), name = "TWLbboxf", allowed = {Allowed::pixels}; break;
            case 14: {
                // The map lives in conventional memory: taken afresh, not compared.
                if (op & 0x80) TWLinitbmap();
                else TWLsetbmap(a, b, colour);
                before.take(4);
                continue;
            }
            case 15: {
                int16_t v = TWLgetbmap(a, b);
                check(v >= -1 && v <= 255, "TWLgetbmap gave " + std::to_string(v));
                name = "TWLgetbmap", allowed = {};
                break;
            }
        }
        after.take(4);
        after.expect_same(before, target, allowed, name);
        std::swap(before, after);
    }
    return 0;
}
