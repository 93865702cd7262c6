// Picture files: recognising the form by its first seven bytes, the screen
// dump, and the two routines around the format readers and writers.
#include <tarnwell/files.h>

#include "core/critical_guard.h"
#include "core/state.h"
#include "core/resolver.h"
#include "files/image_formats.h"

namespace twl {

bool skip_bytes(ImageFile& f, int n) {
    uint8_t b;
    for (; n > 0; --n)
        if (f.read_byte(b) != ImageFile::Io::kOk) return false;
    return true;
}

namespace {

using Io = ImageFile::Io;
enum Form { kDump, kBmp, kPcx, kUnknown };

// Reads the seven signature bytes one at a time, counting matches against
// each header; 2 on a failed read, 3 when the file ends first.
int16_t read_signature(ImageFile& f, Form& form) {
    const State& s = state();
    const uint8_t* signatures[3] = {s.dump_header, s.bmp_header, s.pcx_header};
    int matches[3] = {};
    for (int i = 0; i < kSignatureBytes; ++i) {
        uint8_t b;
        Io io = f.read_byte(b);
        if (io != Io::kOk) return io == Io::kFailed ? 2 : 3;
        for (int k = 0; k < 3; ++k) matches[k] += signatures[k][i] == b;
    }
    form = kUnknown;
    for (int k = 0; k < 3 && form == kUnknown; ++k)
        if (matches[k] == kSignatureBytes) form = Form(k);
    return 0;
}

int16_t load(ImageFile& f, uint8_t* pixels, uint8_t* palette) {
    Form form;
    if (int16_t r = read_signature(f, form)) return r;
    switch (form) {
        case kDump: return f.read(pixels, kPictureBytes) == Io::kOk ? 0 : 2;
        case kBmp: return load_bmp(f, pixels, palette);
        case kPcx: return load_pcx(f, pixels, palette);
        default: return 3;
    }
}

int16_t save(ImageFile& f, const uint8_t* pixels, const uint8_t* palette, int16_t format) {
    switch (format) {
        case 0:
            if (f.write(state().dump_header, kSignatureBytes) != Io::kOk) return 2;
            return f.write(pixels, kPictureBytes) == Io::kOk ? 0 : 2;
        case 1: return save_bmp(f, pixels, palette);
        default: return save_pcx(f, pixels, palette);
    }
}

}  // namespace

}  // namespace twl

using namespace twl;

int16_t TWLloadimage(int16_t layer, const char* name, uint8_t* palette) {
    CriticalGuard guard;
    uint8_t* pixels = resolve_layer(layer);
    ImageFile f;
    if (pixels == nullptr || !f.open_read(name)) return 1;
    int16_t result = load(f, pixels, palette);
    f.close();
    return result;
}

int16_t TWLsaveimage(int16_t layer, const char* name, const uint8_t* palette, int16_t format) {
    CriticalGuard guard;
    const uint8_t* pixels = resolve_layer(layer);
    ImageFile f;
    if (pixels == nullptr || !f.create(name)) return 1;
    int16_t result = save(f, pixels, palette, format);
    f.close();
    return result;
}
