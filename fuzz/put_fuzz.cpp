// The sprite routines with arguments and sprite buffers from the input: the
// buffers are exactly as long as their two words say, so a read past them is
// caught; after each put nothing outside the layer's clip box (or, for the
// fast put, outside its 64,000 pixels) has changed, TWLget writes only its
// buffer, and TWLcopybox draws what TWLget then TWLput would.
#include <vector>

#include "fuzz/common.h"

using namespace twl_fuzz;

namespace {

// A sprite buffer: the two words from the input, then width x height pixels
// (the input's bytes, 0 past its end). Heights that would make it larger
// than 1 MiB are cut, to keep each input quick.
std::vector<uint8_t> sprite(Reader& in) {
    const uint16_t width_word = in.u16();
    uint16_t height = in.u16();
    if (size_t(width_word >> 3) * height > (1u << 20)) height = uint16_t((1u << 20) / (width_word >> 3));
    const size_t pixels = size_t(width_word >> 3) * height;
    std::vector<uint8_t> buf(4 + pixels);
    buf[0] = uint8_t(width_word), buf[1] = uint8_t(width_word >> 8);
    buf[2] = uint8_t(height), buf[3] = uint8_t(height >> 8);
    std::string_view px = in.bytes(std::min<size_t>(in.u16(), pixels));
    std::copy(px.begin(), px.end(), buf.begin() + 4);
    return buf;
}

// The bytes TWLget stores for a box: the empty sprite's four when the two
// words cannot describe it.
size_t get_size(int x1, int y1, int x2, int y2) {
    const long width = long(x2) - x1 + 1, height = long(y2) - y1 + 1;
    if (width < 1 || height < 1 || width > 8191 || width * height > 65535 - 4) return 4;
    return size_t(width * height + 4);
}

// What TWLcopybox must draw: TWLget into a buffer, then TWLput on a copy of
// the destination in layer 4.
void get_then_put_on_layer_4(int16_t src, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dst, int16_t x,
                             int16_t y) {
    TWLcopylayer(dst, 4);
    std::vector<uint8_t> buf(get_size(x1, y1, x2, y2));
    TWLget(src, x1, y1, x2, y2, buf.data());
    TWLput(4, x, y, buf.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_on_patterned_layers();
    Reader in(data, size);
    // Kept between inputs so that their storage is not made afresh each time.
    static Snapshot before, after;
    before.take(4);
    for (int ops = 0; ops < 32 && !in.empty(); ++ops) {
        const uint8_t op = in.u8();
        const int16_t layer = layer_number(in);
        const int16_t x = in.i16(), y = in.i16();
        Allowed allowed = clip_box();
        const char* name = "";
        switch (op % 10) {
            case 0: TWLsetclipbox(x, y, in.i16(), in.i16()), name = "TWLsetclipbox", allowed = kStateOnly; break;
            case 1: (op & 0x80) ? TWLsetopaqueput() : TWLsettransput(), name = "the put mode", allowed = kStateOnly; break;
            case 2: {
                const int16_t x2 = in.i16(), y2 = in.i16();
                std::vector<uint8_t> buf(get_size(x, y, x2, y2));
                TWLget(layer, x, y, x2, y2, buf.data());
                name = "TWLget", allowed = {};
                break;
            }
            case 3: TWLput(layer, x, y, sprite(in).data()), name = "TWLput"; break;
            case 4: TWLfput(layer, x, y, sprite(in).data()), name = "TWLfput", allowed = {Allowed::pixels}; break;
            case 5: {
                const int16_t w = in.i16(), h = in.i16();
                TWLsput(layer, x, y, sprite(in).data(), w, h), name = "TWLsput";
                break;
            }
            case 6: {
                const int16_t angle = in.i16();
                const uint16_t zoom = in.u16();
                TWLrput(layer, x, y, sprite(in).data(), angle, zoom), name = "TWLrput";
                break;
            }
            case 7: TWLbput(layer, x, y, sprite(in).data()), name = "TWLbput"; break;
            case 8: {
                const int16_t x2 = in.i16(), y2 = in.i16(), dst = layer_number(in), dx = in.i16(), dy = in.i16();
                const bool compared = layer >= 0 && layer <= 3 && dst >= 0 && dst <= 3 && layer != dst;
                if (compared) {
                    get_then_put_on_layer_4(layer, x, y, x2, y2, dst, dx, dy);
                    before.take(4);
                }
                TWLcopybox(layer, x, y, x2, y2, dst, dx, dy);
                after.take(4);
                after.expect_same(before, dst, allowed, "TWLcopybox");
                for (int o = 0; compared && o < kPixels; ++o)
                    if (after.layer(dst)[size_t(o)] != after.layer(4)[size_t(o)])
                        fail("TWLcopybox differs from TWLget then TWLput at x " + std::to_string(o % kWidth) + ", y " +
                             std::to_string(o / kWidth));
                std::swap(before, after);
                continue;
            }
            case 9: {
                // The blender map takes conventional memory: taken afresh, not compared.
                TWLinitbmap();
                for (int i = in.u8(); i > 0; --i) TWLsetbmap(in.i16(), in.i16(), in.i16());
                before.take(4);
                continue;
            }
        }
        after.take(4);
        after.expect_same(before, layer, allowed, name);
        std::swap(before, after);
    }
    return 0;
}
