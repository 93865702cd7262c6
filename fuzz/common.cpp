/*
 * Checks that a library routine changed only bytes it was allowed to: a Snapshot copies machine
 * memory, the state record and the layers, and expect_same compares two of them and aborts on the
 * first stray change. For drawing inputs start_on_patterned_layers brings one lasting machine back
 * to a saved baseline, so the first snapshot belongs after it and the second after the routine
 * under test. Snapshots read the machine bound at that moment, so a session must exist before
 * take.
 */
#include "fuzz/common.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/resolver.h"
#include "core/state.h"

namespace fs = std::filesystem;

namespace twl_fuzz {

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

HeldFifo::HeldFifo(const std::filesystem::path& path) {
    check(::mkfifo(path.c_str(), 0600) == 0, "cannot make the FIFO " + path.string());
    // Without O_NONBLOCK the read in written() would wait on an empty FIFO, as this descriptor
    // also holds the writing end.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    check(fd_ >= 0, "cannot open the FIFO " + path.string());
}

HeldFifo::~HeldFifo() { ::close(fd_); }

// The test takes a byte out, so a second call asks about what is left.
bool HeldFifo::written() const {
    char byte;
    return ::read(fd_, &byte, 1) > 0;
}

std::string_view Reader::bytes(size_t n) {
    n = std::min(n, left());
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
}

// A block is 65536 bytes but the picture ends at 64000, so offset 64000 passes for block and not
// for pixels. Within the picture, offset 6410 is x 10, y 20.
bool Allowed::contains(int offset) const {
    switch (kind) {
        case nothing: return false;
        case block: return true;
        case pixels: return offset < kPixels;
        case clip_box: {
            if (offset >= kPixels) return false;
            int x = offset % kWidth, y = offset / kWidth;
            return x >= left && x <= right && y >= top && y <= bottom;
        }
    }
    return false;
}

// The state's corners may come in either order: 400 and -5 become 0 to 319. A box wholly outside,
// such as 330 to 340, gives left 330 and right 319, which contains no pixel.
Allowed clip_box() {
    const twl::State& s = twl::state();
    Allowed a{Allowed::clip_box};
    a.left = std::max(std::min<int>(s.clip_left, s.clip_right), 0);
    a.right = std::min(std::max<int>(s.clip_left, s.clip_right), kWidth - 1);
    a.top = std::max(std::min<int>(s.clip_top, s.clip_bottom), 0);
    a.bottom = std::min(std::max<int>(s.clip_top, s.clip_bottom), kHeight - 1);
    return a;
}

namespace {

constexpr uint32_t kVga = uint32_t(pc::kVgaSeg) * 16, kFrame = uint32_t(pc::kFrameSeg) * 16;
constexpr uint32_t kStateStart = uint32_t(pc::Dos::kDataSeg) * 16 + twl::kStateOff;
constexpr uint32_t kStateEnd = kStateStart + sizeof(twl::State);

// Machine addresses whose bytes are compared: all but the BIOS data area and
// the state record, the screen (a layer of its own) and the page frame (the
// layers' blocks are read from the manager).
struct Range {
    uint32_t first, end;
};
constexpr Range kKept[] = {{0, 0x400}, {0x500, kStateStart}, {kStateEnd, kVga}, {kVga + 0x10000, kFrame},
                           {kFrame + 0x10000, 0x100000}};
// What a restart brings back: everything but the screen and the page frame.
constexpr Range kKeptRam[] = {{0, kVga}, {kVga + 0x10000, kFrame}, {kFrame + 0x10000, 0x100000}};

}  // namespace

// ram_ is indexed by machine address, so the gaps between the kept ranges are never filled. Layer
// n has the four pages from 4 * (n - 1): layer 2 has pages 4 to 7.
void Snapshot::take(int layers) {
    pc::Machine& m = twl::machine();
    pc::Memory& mem = m.memory();
    ram_.resize(0x100000);
    for (const Range& r : kKept) std::memcpy(ram_.data() + r.first, mem.linear(r.first), r.end - r.first);
    const auto* record = reinterpret_cast<const uint8_t*>(&twl::state());
    state_.assign(record, record + sizeof(twl::State));
    layers_.resize(size_t(layers) + 1);
    for (std::vector<uint8_t>& block : layers_) block.resize(kBlock);
    std::memcpy(layers_[0].data(), mem.linear(kVga), kBlock);
    const twl::State& s = twl::state();
    for (int n = 1; n <= layers; ++n) {
        for (int k = 0; k < 4; ++k) {
            uint8_t* page = m.ems().page(s.page_handle, uint16_t(4 * (n - 1) + k));
            check(page != nullptr, "layer " + std::to_string(n) + " has no storage");
            std::memcpy(layers_[size_t(n)].data() + size_t(k) * pc::kPageSize, page, pc::kPageSize);
        }
    }
}

namespace {

// Fields of the state record any routine may change: the drawing scratch
// and the window page.
struct Field {
    size_t at, size;
};
constexpr Field kScratch[] = {{offsetof(twl::State, line_work), sizeof(twl::State::line_work)},
                              {offsetof(twl::State, edge_tables), sizeof(twl::State::edge_tables)},
                              {offsetof(twl::State, window_page), sizeof(twl::State::window_page)}};

bool scratch(size_t i) {
    for (const Field& f : kScratch)
        if (i >= f.at && i < f.at + f.size) return true;
    return false;
}

}  // namespace

// Both snapshots must be taken with the same number of layers, as before is indexed by this one's
// layers. Whole ranges are compared first, and single bytes only where those differ, to find the
// place to report.
void Snapshot::expect_same(const Snapshot& before, int layer, const Allowed& allowed, const char* routine) const {
    if (!allowed.sets_state && state_ != before.state_) {
        for (size_t i = 0; i < state_.size(); ++i)
            if (state_[i] != before.state_[i] && !scratch(i))
                fail(std::string(routine) + " changed state record byte " + std::to_string(i));
    }
    for (const Range& r : kKept) {
        if (std::memcmp(ram_.data() + r.first, before.ram_.data() + r.first, r.end - r.first) == 0) continue;
        for (uint32_t a = r.first; a < r.end; ++a) {
            if (ram_[a] == before.ram_[a]) continue;
            char where[64];
            std::snprintf(where, sizeof where, " changed machine byte %05Xh", a);
            fail(routine + std::string(where));
        }
    }
    for (size_t n = 0; n < layers_.size(); ++n) {
        const std::vector<uint8_t>& now = layers_[n];
        const std::vector<uint8_t>& was = before.layers_[n];
        if (now == was) continue;
        for (int o = 0; o < kBlock; ++o) {
            if (now[size_t(o)] == was[size_t(o)] || (int(n) == layer && allowed.contains(o))) continue;
            fail(std::string(routine) + " changed layer " + std::to_string(n) + " offset " + std::to_string(o) +
                 " (x " + std::to_string(o % kWidth) + ", y " + std::to_string(o / kWidth) + ")");
        }
    }
}

const TempDir& drive() {
    // The folder is never deleted, so no destructor runs for it at exit while the equally lasting
    // Baseline still has its path in use.
    static const TempDir* folder = new TempDir;
    return *folder;
}

namespace {

struct Baseline {
    Session session{drive().path};
    std::vector<uint8_t> ram;
    uint16_t window_page = 0;
    std::vector<uint8_t> pattern[5];  // index = layer

    Baseline() {
        check(TWLinit(4, 0) == 0, "TWLinit(4, 0) failed");
        TWLinitvga();  // as a program starts: the mouse pointer draws only in this mode
        pc::Memory& mem = session.machine.memory();
        // The ranges are laid end to end, and the restore must walk kKeptRam in the same order.
        for (const Range& r : kKeptRam) ram.insert(ram.end(), mem.linear(r.first), mem.linear(r.first) + (r.end - r.first));
        window_page = twl::state().window_page;
        for (uint32_t n = 0; n <= 4; ++n) {
            pattern[n].resize(kBlock);
            // Setting bit 0 keeps every value odd, and i / 251 shifts the sequence so that the
            // 256-byte stretches are not all alike. Layer 1 at 300: 2100 + 41 + 1 = 2142, which is
            // 94 in a byte, stored as 95.
            for (uint32_t i = 0; i < uint32_t(kBlock); ++i) pattern[n][i] = uint8_t((i * 7 + n * 41 + i / 251) | 1);
        }
    }
};

}  // namespace

void start_on_patterned_layers() {
    static Baseline* base = new Baseline;
    pc::Machine& m = base->session.machine;
    pc::Memory& mem = m.memory();
    size_t at = 0;
    for (const Range& r : kKeptRam) {
        std::memcpy(mem.linear(r.first), base->ram.data() + at, r.end - r.first);
        at += r.end - r.first;
    }
    // Memory goes back first because it holds the state record, whose page_handle finds the
    // layers' pages.
    const twl::State& s = twl::state();
    for (int n = 0; n <= 4; ++n) {
        for (int k = 0; k < 4; ++k) {
            uint8_t* page = n == 0 ? mem.linear(kVga + uint32_t(k) * pc::kPageSize)
                                   : m.ems().page(s.page_handle, uint16_t(4 * (n - 1) + k));
            std::memcpy(page, base->pattern[n].data() + size_t(k) * pc::kPageSize, pc::kPageSize);
        }
    }
    // The page frame is not among the ranges copied back, so the window is mapped again to the
    // baseline's page.
    twl::map_window(base->window_page);
}

}  // namespace twl_fuzz
