// What the fuzz targets share: a fresh machine for each input with drive C:
// in a temporary folder of its own, a reader that takes the input apart, and
// snapshots of memory that show which bytes a routine changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "pc/machine.h"
#include "session.h"

namespace twl_fuzz {

// Stops the run with a message when a property does not hold; libFuzzer
// keeps the input that did it.
[[noreturn]] void fail(const std::string& what);
inline void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

using twl_testing::TempDir;

// A FIFO at `path` with both ends held open by the target, so that whoever
// opens it (for reading or writing) never waits; `written()` tells whether
// any byte came through it.
class HeldFifo {
public:
    explicit HeldFifo(const std::filesystem::path& path);
    ~HeldFifo();
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;
    bool written() const;

private:
    int fd_ = -1;
};

// A well-equipped machine on virtual time whose drive C: is `drive_dir`
// (another drive D: when `second_dir` is given), with a fresh library bound;
// the library is closed at the end.
struct Session : twl_testing::Session {
    explicit Session(const std::filesystem::path& drive_dir, const std::filesystem::path& second_dir = {})
        : twl_testing::Session(twl_testing::on_drives(drive_dir, second_dir)) {}
    ~Session() { TWLclose(); }
};

// Takes an input apart from the front; past its end every value is 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    size_t left() const { return size_t(end_ - p_); }
    uint8_t u8() { return p_ == end_ ? 0 : *p_++; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    int16_t i16() { return int16_t(u16()); }
    // Up to n bytes.
    std::string_view bytes(size_t n);
    // A length byte, then that many bytes.
    std::string_view text() { return bytes(u8()); }
    std::string_view rest() { return bytes(left()); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Layer geometry: 320x200 pixels in a 64 KiB block.
inline constexpr int kWidth = 320, kHeight = 200, kPixels = 64000, kBlock = 65536;

// Which bytes of a layer's block a routine may change, and whether it may
// change the library state (beyond the drawing scratch and the window page,
// which any routine may).
struct Allowed {
    enum Kind { nothing, clip_box, pixels, block } kind = nothing;
    int left = 0, right = -1, top = 0, bottom = -1;  // clip_box: inclusive, already cut to the layer
    bool sets_state = false;
    bool contains(int offset) const;
};
// What a routine that only sets library state may change.
inline constexpr Allowed kStateOnly{Allowed::nothing, 0, -1, 0, -1, true};
// The current clip box cut to the layer.
Allowed clip_box();

// Machine memory the library could reach by mistake: conventional memory and
// the ROM (the BIOS data area left out, as it changes while the machine
// runs), the state record, video memory, and every off-screen layer's block.
class Snapshot {
public:
    Snapshot() = default;
    explicit Snapshot(int layers) { take(layers); }
    // Takes the bytes afresh (reusing the storage).
    void take(int layers);
    // Fails unless every byte is as in `before`, except in layer `layer`
    // where `allowed` says so (layer -1: nothing may change anywhere).
    void expect_same(const Snapshot& before, int layer, const Allowed& allowed, const char* routine) const;
    const std::vector<uint8_t>& layer(int n) const { return layers_[size_t(n)]; }

private:
    std::vector<uint8_t> ram_;
    std::vector<uint8_t> state_;  // the state record's bytes
    std::vector<std::vector<uint8_t>> layers_;  // index = layer, 0 the screen
};

}  // namespace twl_fuzz

namespace twl_fuzz {

// The machine of the drawing targets, made once per run with TWLinit(4, 0)
// and TWLinitvga done (start-up takes milliseconds: it times the absent
// joysticks), and brought back for each input to where it stood then:
// conventional memory and the ROM, the state record with them, and the
// window. Every byte of the screen and of the four layers' blocks is then
// set to a pattern with no colour 0, so that a stray write shows. Drive C:
// is `drive()`.
void start_on_patterned_layers();
const TempDir& drive();

// A layer number from one byte: mostly 0..4, sometimes one that does not exist.
inline int16_t layer_number(Reader& in) {
    static constexpr int16_t kNumbers[] = {0, 1, 2, 3, 4, 1, 2, -1, 5, 300, -32768};
    return kNumbers[in.u8() % std::size(kNumbers)];
}

}  // namespace twl_fuzz
