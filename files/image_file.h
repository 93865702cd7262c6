// An open DOS file as the picture routines use it: single bytes through the
// library's file transfer byte, blocks straight to or from a host buffer.
#pragma once
#include <cstdint>

namespace twl {

class ImageFile {
public:
    enum class Io { kOk, kFailed, kShort };  // kShort: fewer bytes than asked

    // Open for reading / create (truncating, archive attribute); false when
    // the system refuses.
    bool open_read(const char* name);
    bool create(const char* name);
    // False when the system reports that the file did not reach the disk
    // whole (data still buffered could not be written).
    bool close();

    Io read(uint8_t* dst, uint16_t n);
    Io write(const uint8_t* src, uint16_t n);
    // One byte through state().file_byte.
    Io read_byte(uint8_t& out);
    Io write_byte(uint8_t b);

private:
    uint16_t handle_ = 0;
};

}  // namespace twl
