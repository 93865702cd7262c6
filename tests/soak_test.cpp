// A long run of the demonstration program on virtual time with random menu
// keys: it keeps running, ends cleanly whenever it is left, and holds no more
// memory at the end than at the start. TWL_SOAK_MINUTES sets the virtual
// minutes (default 1; an hour: TWL_SOAK_MINUTES=60).
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/startup.h"
#include "host/frame_image.h"
#include "host/keys.h"
#include "pc/machine.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count (libasan exports it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the host heap holds for the process now.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;  // small blocks and those mapped on their own
#endif
}

uint64_t soak_minutes() {
    const char* v = std::getenv("TWL_SOAK_MINUTES");
    return v && std::atoi(v) > 0 ? uint64_t(std::atoi(v)) : 1;
}

// Holds a random menu key down for 1 to 3 frames, 1 to 4 frames after the
// program has taken the last one (or half a second after it was pressed), samples the heap every 10 virtual seconds, and switches the machine
// off at the end of the soak.
class RandomKeys : public pc::FrontEnd {
public:
    explicit RandomKeys(pc::Nanos end) : end_(end) {}

    void present(const pc::Frame& f) override {
        ++frames_;
        const uint64_t h = host::frame_hash(f);
        changes_ += h != shown_;
        shown_ = h;
    }

    void pump(pc::Machine& m) override {
        const pc::Nanos now = elapsed_ + m.clock().now();
        if (now >= next_sample_) {
            heap.push_back(heap_in_use());
            changes.push_back(changes_);
            changes_ = 0;
            next_sample_ += kSampleEvery;
        }
        if (now >= end_) m.power_off();
        if (held_) {  // a key stays down for a frame or more, as a person holds it
            if (frames_ < release_at_) return;
            m.keyboard().release(held_->scan, held_->extended);
            held_.reset();
            quiet_since_ = frames_;
            return;
        }
        // The next key once the program has taken the last from the BIOS
        // buffer, or half a second on if it does not read that buffer (the
        // keyboard scene polls the library's key table instead).
        pc::Memory& mem = m.memory();
        const bool unread = mem.read16(pc::kBiosDataSeg, pc::kBdaKeyHead) != mem.read16(pc::kBiosDataSeg, pc::kBdaKeyTail);
        if (!m.keyboard().idle() || (unread && frames_ < pressed_at_ + 35)) {
            quiet_since_ = frames_;
            return;
        }
        if (frames_ < quiet_since_ + gap_) return;
        static const char* const kKeys[] = {"Up", "Down", "Enter", "Esc", "Space", "A"};
        held_ = *host::key_by_name(kKeys[std::uniform_int_distribution<int>(0, 5)(rng_)]);
        m.keyboard().press(held_->scan, held_->extended);
        pressed_at_ = frames_;
        release_at_ = frames_ + std::uniform_int_distribution<uint64_t>(1, 3)(rng_);
        gap_ = std::uniform_int_distribution<uint64_t>(1, 4)(rng_);
        ++keys;
    }

    // A program that ended is followed by a fresh machine, whose clock
    // starts again at 0.
    void next_machine(pc::Nanos ran) {
        elapsed_ += ran;
        held_.reset();
    }
    pc::Nanos elapsed() const { return elapsed_; }

    static constexpr pc::Nanos kSampleEvery{10'000'000'000};
    std::vector<size_t> heap;  // one sample every 10 virtual seconds, from the start
    std::vector<uint64_t> changes;  // frames unlike the one before, in the 10 s before each sample
    uint64_t keys = 0;

private:
    pc::Nanos end_, elapsed_{0}, next_sample_{0};
    std::optional<host::Key> held_;
    uint64_t pressed_at_ = 0, release_at_ = 0;
    uint64_t shown_ = 0, changes_ = 0;
    uint64_t frames_ = 0, quiet_since_ = 0, gap_ = 150;  // the first key after the title's fade
    std::mt19937_64 rng_{2026};
};

TEST(Soak, RandomMenuKeysForMinutesOfVirtualTimeKeepMemoryFlat) {
    const uint64_t minutes = soak_minutes();
    RandomKeys keys(pc::Nanos{int64_t(minutes) * 60'000'000'000});
    int runs = 0;
    for (bool off = false; !off; ++runs) {
        pc::MachineConfig cfg;
        cfg.disk.drives = {pc::DriveConfig{'C', TWL_BINARY_DIR "/data"}};
        pc::Machine machine(cfg);
        const uint16_t arena = machine.dos().block_size(pc::Dos::kPsp);  // the program holds it all
        machine.set_front_end(&keys);
        {
            twl::Program program(machine);
            try {
                twl_demo::program();
            } catch (const pc::PowerOff&) {
                off = true;
            }
        }
        if (!off) {  // "Exit to DOS": what is not the program's own block is free again
            pc::Dos& dos = machine.dos();
            EXPECT_EQ(machine.ems().unallocated_pages().value, cfg.ems.free_pages);
            const uint16_t free = dos.largest_free();
            EXPECT_EQ(dos.block_size(pc::Dos::kPsp) + (free ? 1 + free : 0), arena);
        }
        keys.next_machine(machine.clock().now());
    }
    const std::vector<size_t>& heap = keys.heap;
    ASSERT_GE(heap.size(), 3u);
    const auto [low, high] = std::minmax_element(heap.begin() + 1, heap.end());
    std::printf("soak: %.1f virtual minutes, %llu keys, %d program runs, at least %llu new frames every 10 s, heap "
                "%zu bytes at the start, %zu at the end (%zu to %zu after the first 10 s)\n",
                double(keys.elapsed().count()) / 60e9, static_cast<unsigned long long>(keys.keys), runs,
                static_cast<unsigned long long>(*std::min_element(keys.changes.begin() + 1, keys.changes.end())), heap.front(),
                heap.back(), *low, *high);
    EXPECT_GE(keys.elapsed().count(), int64_t(minutes) * 60'000'000'000);
    EXPECT_GE(keys.keys, 200 * minutes);
    // The program kept answering: the screen changed in every 10 seconds.
    EXPECT_GE(*std::min_element(keys.changes.begin() + 1, keys.changes.end()), 1u);
    // Flat: once the program is up, no growth from one sample to the next
    // beyond a little allocator slack.
    EXPECT_LE(*high - *low, 64u * 1024);
}

}  // namespace
