/*
 * Moves file data between DOS and the callers' buffers. BlockReader serves bytes from cur to end
 * and refills its buffer when they run short; BlockWriter collects bytes and flushes when its
 * buffer is full. Both latch the first failure and make no further DOS calls for data after it.
 * finish() must be called on a writer, since nothing else flushes the last partial block.
 */
#include "core/dos_file.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

bool DosFile::open_read(const char* name) {
    pc::DosResult r = machine().disk().open_file(name, 0);
    // A refusal also overwrites handle_, so only the return value tells whether it can be used.
    handle_ = r.value;
    return bool(r);
}

bool DosFile::create(const char* name) {
    pc::DosResult r = machine().disk().create_file(name);
    handle_ = r.value;
    return bool(r);
}

bool DosFile::close() { return bool(machine().disk().close_file(handle_)); }

DosFile::Io DosFile::read(uint8_t* dst, uint16_t n) {
    pc::DosResult r = machine().disk().read_file(handle_, dst, n);
    if (!r) return Io::kFailed;
    return r.value == n ? Io::kOk : Io::kShort;
}

DosFile::Io DosFile::read_byte(uint8_t& out) {
    uint8_t& cell = state().file_byte;
    Io io = read(&cell, 1);
    out = cell;
    return io;
}

size_t BlockReader::read(uint8_t* dst, size_t n) {
    if (done_) return 0;
    pc::DosResult r = machine().disk().read_file(handle_, dst, uint16_t(n));
    if (!r) {
        failed_ = done_ = true;
        return 0;
    }
    const size_t got = r.value;
    if (got < n) done_ = true;  // the file ends here
    return got;
}

size_t BlockReader::refill(size_t n) {
    const size_t kept = size_t(end - cur);
    // The unused bytes move to the front, possibly over themselves, hence memmove. The read then
    // asks for all the room left, not just n: with 3 bytes kept and 7 wanted it asks for 32765.
    std::memmove(buffer_, cur, kept);
    cur = buffer_;
    end = buffer_ + kept;
    if (n > kept) end += read(buffer_ + kept, kFileBlock - kept);
    return size_t(end - cur);
}

size_t BlockReader::take(uint8_t* dst, size_t n) {
    size_t have = size_t(end - cur);
    size_t got = 0;
    if (have < n && n <= kFileBlock) {
        have = refill(n);
    } else if (have < n) {
        // Longer than a block: the rest goes straight to its place, and the
        // bytes at hand follow once it has not failed.
        got = read(dst + have, n - have);
    }
    // The bytes at hand stay unread after a failure. A request they can meet in full still
    // succeeds.
    if (have < n && failed_) return 0;
    have = std::min(have, n);
    std::memcpy(dst, cur, have);
    cur += have;
    return have + got;
}

void BlockWriter::flush() {
    const size_t n = size_t(cur_ - buffer_);
    // Emptied even after a failure, so byte() and put() can carry on with their data dropped.
    cur_ = buffer_;
    if (failed_ || n == 0) return;
    pc::DosResult r = machine().disk().write_file(handle_, buffer_, uint16_t(n));
    const size_t wrote = r ? r.value : 0;
    if (wrote < n) {
        failed_ = true;
        // With 32768 bytes flushed before and 100 taken now, the offset is 32868 and the byte is
        // buffer_[100].
        failed_at_ = flushed_ + wrote;
        failed_byte_ = buffer_[wrote];
    }
    flushed_ += n;
}

void BlockWriter::put(const uint8_t* src, size_t n) {
    while (n > 0) {
        if (cur_ == buffer_ + kFileBlock) flush();
        const size_t k = std::min(n, size_t(buffer_ + kFileBlock - cur_));
        std::memcpy(cur_, src, k);
        cur_ += k, src += k, n -= k;
    }
}

bool BlockWriter::finish() {
    flush();
    return !failed_;
}

}  // namespace twl
