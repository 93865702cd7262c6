// Font files and the built-in font image.
#include <tarnwell/kit/fonts.hpp>

#include <tarnwell/text.h>

#include <cstring>
#include <vector>

#include "core/critical_guard.h"
#include "core/state.h"
#include "kit/dos_io.h"
#include "text/font.h"

namespace twl {

static_assert(sizeof(FontImage) == kFontBytes);

Status load_font(std::string_view name) {
    CriticalGuard guard;
    std::vector<uint8_t> bytes;
    if (Status s = kit::read_whole(name, bytes); s != Status::ok) return s;
    if (bytes.size() != kFontBytes || bytes.back() < 1 || bytes.back() > 8) return Status::bad_format;
    TWLsetfont(bytes.data());
    return Status::ok;
}

Status save_font(std::string_view name) {
    const Font font = current_font();
    CriticalGuard guard;
    return kit::write_whole(name, font);
}

Font current_font() {
    Font out;
    std::memcpy(out.data(), &state().font, kFontBytes);
    return out;
}

Font builtin_font() {
    FontImage font;
    make_default_font(font);
    Font out;
    std::memcpy(out.data(), &font, kFontBytes);
    return out;
}

}  // namespace twl
