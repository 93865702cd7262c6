// An open DOS file as the library's file routines use it (pictures, sounds),
// moved in large blocks: the formats decode from and encode into a block
// buffer instead of making one DOS call per byte.
//
//   DosFile f;
//   if (!f.open_read(name)) return 1;
//   BlockReader in(f);
//   if (in.fill(7) < 7) ...        // the file failed or ended first
//   const uint8_t* p = in.cur;     // in.cur .. in.end: bytes read, not yet used
//
// What a caller sees is what reading and writing one byte at a time through
// the library's file transfer byte gives: the same pixels, colours and file
// contents, a short file or a failed call stopping at the same byte, and the
// transfer byte left holding the last byte that would have passed through it
// (the formats set it, knowing which of their bytes move one at a time).
#pragma once
#include <cstddef>
#include <cstdint>

namespace twl {

// Bytes moved per DOS call.
inline constexpr size_t kFileBlock = 32768;

class DosFile {
public:
    enum class Io { kOk, kFailed, kShort };  // kShort: fewer bytes than asked

    // Open for reading / create (truncating, archive attribute); false when
    // the system refuses.
    bool open_read(const char* name);
    bool create(const char* name);
    // False when the system reports that the file did not reach the disk
    // whole (data still buffered could not be written).
    bool close();

    uint16_t handle() const { return handle_; }

    // One DOS read straight to dst, and one byte through state().file_byte,
    // for readers that move a file without a block buffer.
    Io read(uint8_t* dst, uint16_t n);
    Io read_byte(uint8_t& out);

private:
    uint16_t handle_ = 0;
};

class BlockReader {
public:
    explicit BlockReader(const DosFile& f) : handle_(f.handle()) {}
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Makes at least n (<= kFileBlock) bytes available from cur on, reading
    // a block when fewer are; returns how many are available, fewer than n
    // only when the file ended or a read failed.
    size_t fill(size_t n) { return size_t(end - cur) >= n ? size_t(end - cur) : refill(n); }
    // Copies the next n bytes to dst as one transfer would: as far as the
    // file has them, and nothing when a read fails. Returns how many were
    // copied.
    size_t take(uint8_t* dst, size_t n);

    // A read was reported as failed (as against the file ending).
    bool failed() const { return failed_; }

    const uint8_t* cur = buffer_;
    const uint8_t* end = buffer_;

private:
    size_t refill(size_t n);
    // One DOS read of up to n bytes into dst; the count moved.
    size_t read(uint8_t* dst, size_t n);

    uint16_t handle_;
    bool done_ = false;    // the file ended or a read failed: no more reads
    bool failed_ = false;
    uint8_t buffer_[kFileBlock];
};

class BlockWriter {
public:
    explicit BlockWriter(const DosFile& f) : handle_(f.handle()) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void byte(uint8_t b) {
        if (cur_ == buffer_ + kFileBlock) flush();
        *cur_++ = b;
    }
    void put(const uint8_t* src, size_t n);
    // Writes what is left in the buffer; true when every byte reached the
    // file. After a failed or short write nothing more is written.
    bool finish();

    bool failed() const { return failed_; }
    // After a failure: the file offset of the first byte the file did not
    // take, and that byte.
    size_t failed_at() const { return failed_at_; }
    uint8_t failed_byte() const { return failed_byte_; }

private:
    void flush();

    uint16_t handle_;
    bool failed_ = false;
    size_t flushed_ = 0;   // bytes written before the buffer's first
    size_t failed_at_ = 0;
    uint8_t failed_byte_ = 0;
    uint8_t* cur_ = buffer_;
    uint8_t buffer_[kFileBlock];
};

}  // namespace twl
