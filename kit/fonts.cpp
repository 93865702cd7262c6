// Font files and the built-in font image.
#include <tarnwell/kit/fonts.hpp>

#include <tarnwell/text.h>

#include <cstring>
#include <vector>

#include "core/state.h"
#include "kit/dos_io.h"
#include "pc/rom_font.h"
#include "text/font.h"

namespace twl {

// The font is copied as raw bytes between FontImage, Font and files, so padding in the struct
// would break all three.
static_assert(sizeof(FontImage) == kFontBytes);

Status load_font(std::string_view name) {
    return kit::guarded([&] {
        std::vector<uint8_t> bytes;
        if (Status s = kit::read_whole(name, bytes); s != Status::ok) return s;
        // Checked before TWLsetfont, which gets a pointer without a length.
        if (bytes.size() != kFontBytes || bytes.back() < 1 || bytes.back() > 8) return Status::bad_format;
        TWLsetfont(bytes.data());
        return Status::ok;
    });
}

Status save_font(std::string_view name) {
    // With no program running, guarded() returns before current_font() is called, so its built-in
    // fallback is never written to a file.
    return kit::guarded([&] { return kit::write_whole(name, current_font()); });
}

Font current_font() {
    if (!program_running()) return builtin_font();
    Font out;
    std::memcpy(out.data(), &state().font, kFontBytes);
    return out;
}

// A running program gets the font from make_default_font(); otherwise the ROM glyphs are used,
// each 8 wide and 8 high.
Font builtin_font() {
    FontImage font;
    if (program_running()) {
        make_default_font(font);
    } else {  // the table the machine's BIOS puts in its ROM
        std::memcpy(font.glyphs, pc::kRomFont8x8, sizeof font.glyphs);
        std::memset(font.widths, 8, sizeof font.widths);
        font.height = 8;
    }
    Font out;
    std::memcpy(out.data(), &font, kFontBytes);
    return out;
}

}  // namespace twl
