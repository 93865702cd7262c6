/*
 * Shows text styles over the title, then three screens of random figures in a blue ramp. Each
 * figures call draws on layer 2, copies the finished screen to layer 0 and waits for a key. At the
 * end the title comes back from layer 1.
 */
#include "demo/scene_text.h"

#include <array>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/program_state.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

constexpr int16_t kTextColour = 220, kHeadingColour = 230;
constexpr uint16_t kFontBytes = 2305;

int16_t random_x() { return random_below(319); }
// The offset of 29 starts the figures below the heading, which is placed at row 10.
int16_t random_y() { return int16_t(random_below(170) + 29); }
int16_t random_colour() { return random_below(63); }

// A screen of figures on layer 2 under its heading, shown, then a key.
template <typename Draw>
void figures(const char* heading, int count, Draw draw) {
    TWLclearlayer(2);
    caption(2, heading, 10, 0, kHeadingColour);
    for (int i = 0; i < count; ++i) {
        randomize();
        draw();
    }
    TWLcopylayer(2, 0);
    wait_key();
}

}  // namespace

void scene_text() {
    TWLcopylayer(1, 0);
    caption(0, "Masked text !", 60, 0, kTextColour);
    caption(0, " Bold Masked text !", 80, 2, kTextColour);
    caption(0, " italic Masked text !", 100, 4, kTextColour);

    // The font is read, never created; a missing or short file keeps the
    // default font for the next two captions.
    std::array<uint8_t, kFontBytes>& font = program_state().font;
    if (read_file("hitech.fnt", font.data(), kFontBytes) == kFontBytes) TWLsetfont(font.data());
    caption(0, "Totaly custom fonts !", 120, 0, kTextColour);
    caption(0, "Bold Custom fonts !", 140, 2, kTextColour);
    wait_key();
    TWLresetfont();

    TWLclearlayer(0);
    // Only colours 1 to 63 are set, so the heading's colour 230 keeps its entry.
    for (int16_t i = 1; i <= 63; ++i) TWLsetcol(i, 0, 0, i);
    figures("TWL primitives: PSET", 1000, [] {
        // The locals fix the order of the random draws; function arguments have no fixed order of
        // evaluation.
        int16_t x = random_x(), y = random_y();
        TWLpset(2, x, y, random_colour());
    });
    figures("TWL primitives: LINE", 200, [] {
        int16_t x1 = random_x(), y1 = random_y(), x2 = random_x(), y2 = random_y();
        TWLline(2, x1, y1, x2, y2, random_colour());
    });
    figures("TWL primitives: Box", 200, [] {
        // The corners are not sorted: with y1 > y2, TWLbox draws at most the row at y1.
        int16_t x1 = random_x(), y1 = random_y(), x2 = random_x(), y2 = random_y();
        TWLbox(2, x1, y1, x2, y2, random_colour());
    });

    TWLclearpal();
    TWLcopylayer(1, 0);
    TWLfadein(title_palette());
}

}  // namespace twl_demo
