/*
 * Gives the picture routines one DOS handle on the machine's disk and turns each DOS result into a
 * bool or an Io value. An open or create must succeed before the transfers, and close ends the use
 * of the handle.
 */
#include "files/image_file.h"

#include "core/state.h"

namespace twl {

bool ImageFile::open_read(const char* name) {
    pc::DosResult r = machine().disk().open_file(name, 0);
    handle_ = r.value;
    return bool(r);
}

bool ImageFile::create(const char* name) {
    pc::DosResult r = machine().disk().create_file(name);
    handle_ = r.value;
    return bool(r);
}

bool ImageFile::close() { return bool(machine().disk().close_file(handle_)); }

ImageFile::Io ImageFile::read(uint8_t* dst, uint16_t n) {
    pc::DosResult r = machine().disk().read_file(handle_, dst, n);
    if (!r) return Io::kFailed;
    // A transfer without an error can still move fewer bytes, for example at the end of the file.
    return r.value == n ? Io::kOk : Io::kShort;
}

ImageFile::Io ImageFile::write(const uint8_t* src, uint16_t n) {
    pc::DosResult r = machine().disk().write_file(handle_, src, n);
    if (!r) return Io::kFailed;
    return r.value == n ? Io::kOk : Io::kShort;
}

ImageFile::Io ImageFile::read_byte(uint8_t& out) {
    uint8_t& cell = state().file_byte;
    Io io = read(&cell, 1);
    // After a failed or empty read this hands back whatever the cell then holds, so callers must
    // look at the result first.
    out = cell;
    return io;
}

ImageFile::Io ImageFile::write_byte(uint8_t b) {
    uint8_t& cell = state().file_byte;
    cell = b;
    return write(&cell, 1);
}

}  // namespace twl
