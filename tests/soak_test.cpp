// Long runs on virtual time: the demonstration program with random menu
// keys keeps running, ends cleanly whenever it is left, and holds no more
// memory at the end than at the start; a program playing sound, pausing it
// and changing its rate on the headless front end holds no more memory
// either and loses no sound interrupt. TWL_SOAK_MINUTES sets the virtual
// minutes of each (default 1; an hour: TWL_SOAK_MINUTES=60).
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
#include "host/headless/headless.h"
#include "host/keys.h"
#include "pc/machine.h"
#include "temp_dir.h"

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

// Sounds played on random voices, looped or once, stopped, paused and resumed,
// at rates changed now and then, for minutes of virtual time, on the headless
// front end as a run without --audio has it.
TEST(Soak, SoundPlayingPausingAndChangingRateKeepsMemoryFlatAndLosesNoInterrupt) {
    const uint64_t minutes = soak_minutes();
    twl_testing::TempDir drive;
    std::string tone, noise;
    for (int i = 0; i < 30000; ++i) tone += char(128 + (i / 12 % 2 ? 60 : -60));
    std::mt19937_64 rng{2027};
    for (int i = 0; i < 9000; ++i) noise += char(rng());
    drive.write("TONE.RAW", tone);
    drive.write("NOISE.RAW", noise);
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', drive.path.string()}};
    pc::Machine machine(cfg);
    host::HeadlessFrontEnd screen;
    machine.set_front_end(&screen);
    twl::Program program(machine);
    ASSERT_EQ(TWLinit(0, 2), 0);
    ASSERT_EQ(TWLinstallsound(8, 0x220, 7, 1), 0);
    ASSERT_EQ(TWLloadrawsound(1, "TONE.RAW", 0, 0, 30000), 0);
    ASSERT_EQ(TWLloadrawsound(2, "NOISE.RAW", 0, 0, 9000), 0);
    const pc::SoundBlaster& card = machine.sound_blaster();

    static constexpr int32_t kRates[] = {4000, 8000, 10989, 11025, 16000, 22050, 22728, 44100};
    const pc::Nanos end{int64_t(minutes) * 60'000'000'000}, every{10'000'000'000};
    std::vector<size_t> heap;
    heap.reserve(size_t(end / every) + 2);  // the samples' own growth is not the program's
    uint64_t actions = 0, pauses = 0, rate_changes = 0, paused_frames = 0;
    bool paused = false;
    for (pc::Nanos next_sample{0}; machine.clock().now() < end;) {
        if (machine.clock().now() >= next_sample) heap.push_back(heap_in_use()), next_sample += every;
        switch (std::uniform_int_distribution<int>(0, paused ? 0 : 5)(rng)) {
            case 0:
                paused ? TWLresumesound() : TWLpausesound();
                paused = !paused;
                pauses += paused;
                break;
            case 1:
                TWLsetfrequency(kRates[std::uniform_int_distribution<int>(0, 7)(rng)]);
                ++rate_changes;
                break;
            case 2: TWLstopvoice(int16_t(std::uniform_int_distribution<int>(1, 8)(rng))); break;
            default:
                TWLplaysound(int16_t(std::uniform_int_distribution<int>(1, 2)(rng)),
                             int16_t(std::uniform_int_distribution<int>(1, 8)(rng)), int16_t(rng() % 2));
        }
        ++actions;
        const uint16_t frames = uint16_t(std::uniform_int_distribution<int>(1, 140)(rng));
        TWLwait(frames);
        paused_frames += paused ? frames : 0;
    }
    const auto [low, high] = std::minmax_element(heap.begin() + 1, heap.end());
    std::printf("sound soak: %.1f virtual minutes, %llu actions (%llu pauses, %llu rate changes), %u interrupts, "
                "%u lost, %llu samples played; heap %zu bytes at the start, %zu at the end (%zu to %zu after the "
                "first 10 s); every %zu-th sample:",
                double(machine.clock().now().count()) / 60e9, static_cast<unsigned long long>(actions),
                static_cast<unsigned long long>(pauses), static_cast<unsigned long long>(rate_changes),
                card.interrupts_raised(), card.interrupts_lost(), static_cast<unsigned long long>(card.samples_played()),
                heap.front(), heap.back(), *low, *high, std::max<size_t>(heap.size() / 12, 1));
    for (size_t i = 0; i < heap.size(); i += std::max<size_t>(heap.size() / 12, 1)) std::printf(" %zu", heap[i]);
    std::printf("\n");
    EXPECT_GE(pauses, minutes);
    EXPECT_GE(rate_changes, minutes);
    EXPECT_EQ(card.interrupts_lost(), 0u);
    // Every block played raised its interrupt: at least a block of 256 bytes
    // for each interrupt, less than two.
    EXPECT_GE(card.samples_played(), uint64_t(card.interrupts_raised()) * 256);
    EXPECT_LT(card.samples_played(), (uint64_t(card.interrupts_raised()) + 1) * 512);
    EXPECT_TRUE(screen.audio().empty()) << "samples kept without an audio file";
    // Flat: no growth beyond a little allocator slack after the first sample.
    EXPECT_LE(*high - *low, 256u * 1024);
    TWLclose();
}

}  // namespace
