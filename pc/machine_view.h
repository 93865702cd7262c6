// A read-only view of a machine for debuggers and status displays: its
// memory, expanded-memory handles, DOS memory blocks, DAC, sound card,
// retraces, and what the running program published about itself. Nothing
// here touches a port, passes time or changes a byte the program could see;
// a view costs nothing until it is read.
//
//   pc::MachineView view(machine);
//   std::optional<int32_t> left = view.field("clip_left");
//   for (const pc::MemoryBlock& b : view.memory_blocks()) ...
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc {

// One block of the DOS memory arena, as its control block says.
struct MemoryBlock {
    uint16_t seg = 0;      // of the control block; the block starts at seg + 1
    char kind = 'M';       // 'M', or 'Z' for the last
    uint16_t owner = 0;    // 0: free
    uint16_t size = 0;     // paragraphs
};

struct SoundCardView {
    bool present = false;
    uint16_t base = 0;
    uint8_t irq = 0, dma = 0;
    uint16_t version = 0;
    uint8_t time_constant = 0;
    uint32_t rate = 0;            // samples a second at the time constant
    bool playing = false, speaker = false;
    uint64_t samples_played = 0;
    unsigned interrupts = 0, interrupts_lost = 0;
    uint8_t master_volume = 0;    // mixer register 22h
};

class MachineView {
public:
    explicit MachineView(const Machine& m) : m_(m) {}

    // Memory as the processor addresses it (offsets wrap in the segment,
    // the page frame goes through its table).
    uint8_t byte(FarAddr a) const { return *m_.memory().linear(a.linear()); }
    uint16_t word(FarAddr a) const { return uint16_t(byte(a) | byte({a.seg, uint16_t(a.off + 1)}) << 8); }
    // `n` bytes from `a` as one run, or nullptr where the run would leave
    // the segment or cross pages that are not side by side in host storage.
    const uint8_t* run(FarAddr a, uint32_t n) const;

    // The program's published fields: element `index` of the field `name`,
    // nullopt when there is no such field or element.
    const Directory& directory() const { return m_.directory(); }
    std::optional<int32_t> field(std::string_view name, uint32_t index = 0) const;
    std::optional<int32_t> element(const Field& f, uint32_t index) const;

    // Expanded memory: pages per handle (-1 unused), each handle's pages in
    // host storage as one run of `count` pages (nullptr past its end), and
    // what the four physical pages of the frame show.
    const Ems& ems() const { return m_.ems(); }
    const uint8_t* ems_pages(uint16_t handle, uint16_t first, uint16_t count) const;

    // The DOS arena from its first control block, up to the last one or the
    // first that is damaged.
    std::vector<MemoryBlock> memory_blocks() const;

    const std::array<uint8_t, 768>& dac() const { return m_.vga().dac(); }
    bool text_mode() const;
    const uint8_t* screen() const { return m_.memory().linear(uint32_t(kVgaSeg) * 16); }

    SoundCardView sound_card() const;

    Nanos now() const { return m_.clock().now(); }
    uint64_t frames_presented() const { return m_.frames_presented(); }
    const Vga::RetracesSeen& retraces_seen() const { return m_.vga().retraces_seen(); }

private:
    const Machine& m_;
};

}  // namespace pc
