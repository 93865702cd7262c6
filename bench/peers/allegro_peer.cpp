// Allegro 4 on 8-bit memory bitmaps, without a display driver.
#include "peer.h"

#ifdef TWL_PEER_ALLEGRO
#include <allegro.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace peers {

namespace {

// Copies row by row through Allegro's line pointers from tightly packed pixels, so the vector must
// hold at least w * h bytes. One byte a pixel is right only once the colour depth has been set to
// 8, as create_bitmap uses the current depth. The caller owns the bitmap.
BITMAP* bitmap_of(const std::vector<uint8_t>& pixels, int w, int h) {
    BITMAP* b = create_bitmap(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(b->line[y], pixels.data() + size_t(y * w), size_t(w));
    return b;
}

// Everything the timed routines draw with or into, built once so that set-up stays out of the
// timings. Allegro's global color_map points into this object, and rgb_map does for a while, so it
// must stay at one address for as long as routines run.
struct Allegro {
    BITMAP *layer, *screen_copy, *s21, *s16, *s73, *s8, *s32;
    COLOR_MAP map, built;
    RGB_MAP cube;
    PALETTE pal, given;
    V3D_f v[3], small[3];

    explicit Allegro(const Inputs& in) {
        // Has to come before the other Allegro calls; SYSTEM_NONE gives the memory bitmap routines
        // without a display. The depth is set next, since the bitmaps created below take it.
        install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(8);
        layer = create_bitmap(320, 200);
        screen_copy = create_bitmap(320, 200);
        // A new bitmap's contents are undefined, so the layer is cleared to give the first routine
        // a known background.
        clear_to_color(layer, 0);
        s21 = bitmap_of(sprite_pixels(in, 21, 21), 21, 21);
        s16 = bitmap_of(sprite_pixels(in, 16, 16), 16, 16);
        s73 = bitmap_of(sprite_pixels(in, 73, 9), 73, 9);
        s8 = bitmap_of(sprite_pixels(in, 8, 8), 8, 8);
        s32 = bitmap_of(sprite_pixels(in, 32, 32), 32, 32);
        // Unfolds the flat table into Allegro's two-dimensional one, with f as the first index: f
        // = 2, b = 3 comes from entry 515.
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) map.data[f][b] = in.blender[size_t(f * 256 + b)];
        // draw_trans_sprite takes no table argument; on 8-bit bitmaps it blends through this
        // global.
        color_map = &map;
        // Three bytes a colour, so colour 5 comes from bytes 15, 16 and 17. The final 0 is the
        // structure's filler.
        for (int c = 0; c < 256; ++c)
            given[c] = RGB{in.ramps[size_t(3 * c)], in.ramps[size_t(3 * c + 1)], in.ramps[size_t(3 * c + 2)], 0};
        // Colours 1, 100 and 200 at the corners, as Tarnwell's call has them.
        const float corners[3][3] = {{10, 10, 1}, {300, 40, 100}, {150, 190, 200}};
        // The fields are x, y, z, u, v and c. Gouraud shading with GCOL needs only the position
        // and the colour c, so depth and texture coordinates stay 0.
        for (int i = 0; i < 3; ++i) v[i] = V3D_f{corners[i][0], corners[i][1], 0, 0, 0, int(corners[i][2])};
        // The corners run from y = 50 to y = 59, which makes the ten rows named in the routine
        // list.
        const float rows10[3][3] = {{100, 50, 1}, {130, 55, 100}, {110, 59, 200}};
        for (int i = 0; i < 3; ++i) small[i] = V3D_f{rows10[i][0], rows10[i][1], 0, 0, 0, int(rows10[i][2])};
    }
    // Builds the colour cube of the palette and runs `build` with it in use.
    template <class Build>
    void through_cube(Build build) {
        create_rgb_table(&cube, given, nullptr);
        rgb_map = &cube;
        build();
        // Resetting the global keeps the cube out of the plain table rows, which would otherwise
        // look colours up in it instead of searching the palette, whatever order the rows run in.
        rgb_map = nullptr;
    }
};

}  // namespace

// The lambdas capture nothing and outlive this call, so what they use is static, with the strings
// copied out of the inputs. The statics are set on the first call only; a later call with other
// inputs would still return routines working on the first ones.
std::vector<Routine> allegro_routines(const Inputs& in) {
    static Allegro a(in);
    static std::string pcx = in.pcx_path, bmp = in.bmp_path, sheet = in.sheet_path;
    static std::string text = in.text;
    return {
        {"load PCX 320x200", "load_pcx", [] { destroy_bitmap(load_pcx(pcx.c_str(), a.pal)); }},
        {"load BMP 320x200", "load_bmp", [] { destroy_bitmap(load_bmp(bmp.c_str(), a.pal)); }},
        {"load BMP 64x32 sprite sheet", "load_bmp", [] { destroy_bitmap(load_bmp(sheet.c_str(), a.pal)); }},
        {"gtri (10,10)-(300,40)-(150,190)", "triangle3d_f GCOL",
         [] { triangle3d_f(a.layer, POLYTYPE_GCOL, nullptr, &a.v[0], &a.v[1], &a.v[2]); }},
        {"rput 21x21, angle 32, zoom 80", "pivot_scaled_sprite",
         [] { pivot_scaled_sprite(a.layer, a.s21, 110, 60, itofix(10), itofix(10), itofix(32), ftofix(0.8)); }},
        {"put 21x21 transparent", "draw_sprite", [] { draw_sprite(a.layer, a.s21, 100, 50); }},
        {"put 8x8 transparent", "draw_sprite", [] { draw_sprite(a.layer, a.s8, 100, 50); }},
        {"line of 10 pixels", "line", [] { line(a.layer, 100, 50, 109, 53, 7); }},
        {"gtri of 10 rows", "triangle3d_f GCOL",
         [] { triangle3d_f(a.layer, POLYTYPE_GCOL, nullptr, &a.small[0], &a.small[1], &a.small[2]); }},
        {"bput 73x9 blended", "draw_trans_sprite", [] { draw_trans_sprite(a.layer, a.s73, 100, 50); }},
        {"bput 32x32 blended", "draw_trans_sprite", [] { draw_trans_sprite(a.layer, a.s32, 100, 50); }},
        {"sput 21->52 opaque", "stretch_blit", [] { stretch_blit(a.s21, a.layer, 0, 0, 21, 21, 100, 50, 52, 52); }},
        {"sput 21->52 transparent", "stretch_sprite", [] { stretch_sprite(a.layer, a.s21, 100, 50, 52, 52); }},
        {"frame: clear, 50 sprites, 20 blended, text, copy", "clear/draw_sprite/draw_trans_sprite/textout_ex/blit",
         [] {
             // The order matters: the blended sprites read the pixels already in the layer, so the
             // clear and the opaque pass must precede them, and the copy comes last to carry the
             // finished picture. Background -1 leaves the pixels between the letters as they are.
             clear_to_color(a.layer, 0);
             for (int i = 0; i < 50; ++i) draw_sprite(a.layer, a.s16, frame_sprite(i).x, frame_sprite(i).y);
             for (int i = 0; i < 20; ++i) draw_trans_sprite(a.layer, a.s73, frame_blended(i).x, frame_blended(i).y);
             textout_ex(a.layer, font, text.c_str(), 8, 4, 15, -1);
             blit(a.layer, a.screen_copy, 0, 0, 0, 0, 320, 200);
         }},
        // The table builders search the palette for the nearest colours
        // themselves; with a colour cube built from it first (rgb_map, its
        // time counted) they look colours up there instead, which gives
        // other, approximate maps: other work, in rows of its own.
        {"blend map: translucent 50% from a palette", "create_trans_table",
         [] { create_trans_table(&a.built, a.given, 128, 128, 128, nullptr); }},
        {"blend map: light levels to black from a palette", "create_light_table",
         [] { create_light_table(&a.built, a.given, 0, 0, 0, nullptr); }},
        {"blend map: translucent 50% through a colour cube", "create_rgb_table + create_trans_table",
         [] { a.through_cube([] { create_trans_table(&a.built, a.given, 128, 128, 128, nullptr); }); }},
        {"blend map: light levels through a colour cube", "create_rgb_table + create_light_table",
         [] { a.through_cube([] { create_light_table(&a.built, a.given, 0, 0, 0, nullptr); }); }},
    };
}

}  // namespace peers

#else

// Built without Allegro, the peer offers an empty list, so callers need no condition of their own.
std::vector<peers::Routine> peers::allegro_routines(const Inputs&) { return {}; }

#endif
