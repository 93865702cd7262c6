// Picture files: recognising the form by its first seven bytes, the screen
// dump, and the two routines around the format readers and writers.
#include <tarnwell/files.h>

#include <algorithm>

#include "core/critical_guard.h"
#include "core/state.h"
#include "core/resolver.h"
#include "files/image_formats.h"

namespace twl {

namespace {

enum Form { kDump, kBmp, kPcx, kUnknown };

// The seven signature bytes, matched against each header; 2 on a failed
// read, 3 when the file ends first.
int16_t read_signature(BlockReader& in, Form& form) {
    const size_t n = in.fill(kSignatureBytes);
    if (n > 0) state().file_byte = in.cur[std::min<size_t>(n, kSignatureBytes) - 1];
    if (n < kSignatureBytes) return in.failed() ? 2 : 3;
    const State& s = state();
    const uint8_t* signatures[3] = {s.dump_header, s.bmp_header, s.pcx_header};
    form = kUnknown;
    for (int k = 0; k < 3 && form == kUnknown; ++k)
        if (std::equal(in.cur, in.cur + kSignatureBytes, signatures[k])) form = Form(k);
    in.cur += kSignatureBytes;
    return 0;
}

int16_t load(DosFile& f, uint8_t* pixels, uint8_t* palette) {
    BlockReader in(f);
    Form form;
    if (int16_t r = read_signature(in, form)) return r;
    switch (form) {
        case kDump: return in.take(pixels, kPictureBytes) == kPictureBytes ? 0 : 2;
        case kBmp: return load_bmp(in, pixels, palette);
        case kPcx: return load_pcx(in, pixels, palette);
        default: return 3;
    }
}

int16_t save(DosFile& f, const uint8_t* pixels, const uint8_t* palette, int16_t format) {
    BlockWriter out(f);
    switch (format) {
        case 0:  // header and pixels are blocks: the transfer byte is not used
            out.put(state().dump_header, kSignatureBytes);
            out.put(pixels, kPictureBytes);
            return out.finish() ? 0 : 2;
        case 1: return save_bmp(out, pixels, palette);
        default: return save_pcx(out, pixels, palette);
    }
}

}  // namespace

}  // namespace twl

using namespace twl;

int16_t TWLloadimage(int16_t layer, const char* name, uint8_t* palette) {
    CriticalGuard guard;
    uint8_t* pixels = resolve_layer(layer);
    DosFile f;
    if (pixels == nullptr || !f.open_read(name)) return 1;
    int16_t result = load(f, pixels, palette);
    f.close();
    return result;
}

int16_t TWLsaveimage(int16_t layer, const char* name, const uint8_t* palette, int16_t format) {
    CriticalGuard guard;
    const uint8_t* pixels = resolve_layer(layer);
    DosFile f;
    if (pixels == nullptr || !f.create(name)) return 1;
    int16_t result = save(f, pixels, palette, format);
    if (!f.close() && result == 0) result = 2;  // the last buffered bytes did not reach the disk
    return result;
}
