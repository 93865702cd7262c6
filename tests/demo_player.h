// Running TWLDEMO2 headless as a person at the monitor would: keys typed one
// at a time once the program has taken the one before and the screen has
// settled, and what the screen shows, checked against the rules the program
// draws by.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/startup.h"
#include "host/keys.h"
#include "pc/machine.h"

namespace demo_player {

namespace fs = std::filesystem;
using Palette = std::array<uint8_t, 768>;

const std::string kData = TWL_BINARY_DIR "/data";

inline std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The colours of the title picture as the program should show them.
inline Palette title_colours() {
    std::vector<uint8_t> bmp = read_bytes(kData + "/twl.bmp");
    Palette pal{};
    for (int c = 0; c < 256; ++c)
        for (int k = 0; k < 3; ++k) pal[3 * c + k] = uint8_t(bmp[54 + 4 * c + 2 - k] >> 2);
    return pal;
}

// Types keys into the machine one at a time: each waits until the BIOS
// buffer is empty and `settle` frames have been shown since, then runs its
// check on the screen and is typed.
class Player : public pc::FrontEnd {
public:
    using Check = std::function<void(pc::Machine&)>;
    struct Action {
        host::Key key;
        Check before;
        int settle;
    };

    void type(const char* name, Check before = {}, int settle = 30) { actions.push_back({*host::key_by_name(name), std::move(before), settle}); }

    void present(const pc::Frame& f) override {
        ++frames;
        if (watch) watch(f);
        if (dacs.size() < 400) dacs.emplace_back(), std::copy(f.dac, f.dac + 768, dacs.back().begin());
    }

    void pump(pc::Machine& m) override {
        min_stack = std::min(min_stack, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        if (frames > frame_limit) m.power_off();
        pc::Memory& mem = m.memory();
        const bool empty = mem.read16(pc::kBiosDataSeg, pc::kBdaKeyHead) == mem.read16(pc::kBiosDataSeg, pc::kBdaKeyTail);
        if (!empty || !m.keyboard().idle()) {
            quiet_since = frames;
            return;
        }
        if (actions.empty() || frames < quiet_since + uint64_t(actions.front().settle)) return;
        Action a = std::move(actions.front());
        actions.pop_front();
        if (a.before) a.before(m);
        m.keyboard().press(a.key.scan, a.key.extended);
        m.keyboard().release(a.key.scan, a.key.extended);
        quiet_since = frames;
    }

    std::deque<Action> actions;
    std::function<void(const pc::Frame&)> watch;  // sees every frame shown
    std::vector<Palette> dacs;  // of the first frames
    // The first key waits for the start-up messages and the title's fade.
    uint64_t frames = 0, quiet_since = 150, frame_limit = 200000;
    uintptr_t min_stack = UINTPTR_MAX;
};

// A run of the whole program on a fresh machine whose drive C: is `data`.
struct DemoRun {
    explicit DemoRun(const std::string& data = kData) {
        pc::MachineConfig cfg;
        cfg.disk.drives = {pc::DriveConfig{'C', data}};
        machine = std::make_unique<pc::Machine>(cfg);
        machine->set_front_end(&player);
    }
    // Runs until the program ends; false if it had to be switched off.
    bool go() {
        twl::Program program(*machine);
        try {
            twl_demo::program();
        } catch (const pc::PowerOff&) {
            return false;
        }
        return true;
    }
    std::unique_ptr<pc::Machine> machine;
    Player player;
};

inline const uint8_t* screen(pc::Machine& m) { return m.memory().at(pc::kVgaSeg, 0); }

// A 320x200 picture, one byte per pixel.
using Picture = std::vector<uint8_t>;

inline Picture picture(const uint8_t* pixels) { return Picture(pixels, pixels + 64000); }

// The pixels of off-screen layer `layer` (1..4) of the program running on `m`,
// read from its four expanded-memory pages.
inline Picture layer_pixels(pc::Machine& m, uint16_t handle, int layer) {
    Picture p;
    for (int q = 0; q < 4; ++q) {
        const uint8_t* page = m.ems().page(handle, uint16_t(4 * (layer - 1) + q));
        p.insert(p.end(), page, page + pc::kPageSize);
    }
    p.resize(64000);
    return p;
}

// The pixels a text covers in the machine's 8x8 font at (x, y), bold adding
// each pixel's right neighbour and one pixel of advance.
inline std::set<int> covered(pc::Machine& m, std::string_view text, int x, int y, bool bold) {
    const uint8_t* rom = m.memory().at(pc::kRomSeg, pc::kRomFontOff);
    std::set<int> px;
    for (size_t i = 0; i < text.size(); ++i) {
        const int pen = x + int(i) * (8 + bold);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (rom[uint8_t(text[i]) * 8 + row] & (0x80 >> col)) {
                    px.insert(320 * (y + row) + pen + col);
                    if (bold) px.insert(320 * (y + row) + pen + col + 1);
                }
    }
    return px;
}

// The caption's text at (x2, y + 1) in `colour`, its shadow at (x1, y) in 150
// wherever the text does not cover it.
inline void expect_caption(pc::Machine& m, std::string_view text, int x1, int x2, int y, bool bold, uint8_t colour) {
    const uint8_t* s = screen(m);
    const std::set<int> front = covered(m, text, x2, y + 1, bold);
    int wrong = 0;
    for (int p : front) wrong += s[p] != colour;
    for (int p : covered(m, text, x1, y, bold)) wrong += !front.count(p) && s[p] != 150;
    EXPECT_EQ(wrong, 0) << "caption \"" << text << "\" at y " << y;
}


// (320 - n * cw) / 2 - inset with halves going to the even neighbour, for a
// non-negative result: twice the value is 320 - n * cw - 2 * inset.
inline int half_even(int twice) { return twice % 4 == 1 ? twice / 2 : twice % 4 == 3 ? twice / 2 + 1 : twice / 2; }
inline int caption_x(std::string_view text, bool bold, int inset) { return half_even(320 - int(text.size()) * (bold ? 9 : 8) - 2 * inset); }

// A caption placed by the rule, as the menus and scenes draw them.
// Draws a caption into a picture as the program's caption routine places
// it: the shadow in 150, then the text one row lower in `colour`, only in
// rows top..bottom.
inline void draw_caption(pc::Machine& m, Picture& image, std::string_view text, int y, bool bold, uint8_t colour,
                         int top = 0, int bottom = 199) {
    auto draw = [&](int x, int row, uint8_t c) {
        for (int p : covered(m, text, x, row, bold))
            if (p / 320 >= top && p / 320 <= bottom) image[size_t(p)] = c;
    };
    draw(caption_x(text, bold, 5), y, 150);
    draw(caption_x(text, bold, 6), y + 1, colour);
}

// Random figures below a heading: from row 20 down, pixels are lit only in
// x 0..318, y 29..198, in colours 1..top, and at least `min_lit` of them.
inline void expect_figures(const uint8_t* pixels, int top, int min_lit, std::string_view what) {
    int lit = 0, outside = 0;
    for (int y = 20; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t c = pixels[320 * y + x];
            if (y < 29 || x > 318) outside += c != 0;
            else lit += c != 0, outside += c > top;
        }
    EXPECT_EQ(outside, 0) << what;
    EXPECT_GE(lit, min_lit) << what;
}

inline void expect_centred(pc::Machine& m, std::string_view text, int y, bool bold, uint8_t colour) {
    expect_caption(m, text, caption_x(text, bold, 5), caption_x(text, bold, 6), y, bold, colour);
}

}  // namespace demo_player
