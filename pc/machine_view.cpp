/*
 * Turns machine state into bounds-checked results for a viewer. A name is looked up in the
 * directory and its element built byte by byte through the page frame's table, while larger areas
 * are handed out as pointers into live storage. Remapping a frame page later leaves such a pointer
 * on the old page.
 */
#include "pc/machine_view.h"

#include "pc/bios.h"

namespace pc {

const uint8_t* MachineView::run(FarAddr a, uint32_t n) const {
    if (n == 0 || uint32_t(a.off) + n > 0x10000) return nullptr;
    const uint8_t* first = m_.memory().linear(a.linear());
    // Page by page through the frame, each the host continuation of the last.
    for (uint32_t done = 0; done < n;) {
        const uint32_t at = a.linear() + done;
        if (m_.memory().linear(at) != first + done) return nullptr;
        // Steps to the next 16 KiB seam: from E000:3FFF the first step is 1 byte, later ones a
        // whole page.
        done += kPageSize - at % kPageSize;
    }
    return first;
}

std::optional<int32_t> MachineView::element(const Field& f, uint32_t index) const {
    if (index >= f.count) return std::nullopt;
    const uint32_t off = f.at.off + index * f.step();
    if (off + f.size > 0x10000) return std::nullopt;
    uint32_t v = 0;
    for (uint32_t i = 0; i < f.size; ++i) v |= uint32_t(byte({f.at.seg, uint16_t(off + i)})) << (8 * i);
    if (f.is_signed && f.size < 4) {
        // Flipping the sign bit and subtracting it extends the sign: for one byte, FEh becomes
        // 7Eh, and 126 - 128 gives -2.
        const uint32_t sign = 1u << (8 * f.size - 1);
        return int32_t(v ^ sign) - int32_t(sign);
    }
    return int32_t(v);
}

std::optional<int32_t> MachineView::field(std::string_view name, uint32_t index) const {
    const Field* f = directory().find(name);
    return f ? element(*f, index) : std::nullopt;
}

const uint8_t* MachineView::ems_pages(uint16_t handle, uint16_t first, uint16_t count) const {
    // Without the range test the last page number would wrap in 16 bits and check the wrong page.
    if (count == 0 || uint32_t(first) + count - 1 > 0xFFFF) return nullptr;
    // A handle's pages are one host allocation: the last page tells whether
    // all of them are there.
    const uint8_t* start = ems().page(handle, first);
    return start && ems().page(handle, uint16_t(first + count - 1)) ? start : nullptr;
}

std::vector<MemoryBlock> MachineView::memory_blocks() const {
    std::vector<MemoryBlock> blocks;
    uint32_t seg = Dos::kArenaStart;
    while (seg < Dos::kArenaEnd && blocks.size() < 4096) {
        MemoryBlock b;
        b.seg = uint16_t(seg);
        b.kind = char(byte({b.seg, 0}));
        if (b.kind != 'M' && b.kind != 'Z') break;
        b.owner = word({b.seg, 1});
        b.size = word({b.seg, 3});
        blocks.push_back(b);
        if (b.kind == 'Z') break;
        // The 32-bit sum cannot wrap back to an earlier block, and even a size of 0 moves on by
        // one paragraph.
        seg += uint32_t(b.size) + 1;
    }
    return blocks;
}

bool MachineView::text_mode() const { return byte({kBiosDataSeg, kBdaVideoMode}) != 0x13; }

SoundCardView MachineView::sound_card() const {
    const SoundBlaster& sb = m_.sound_blaster();
    SoundCardView v;
    v.present = sb.config().present;
    v.base = sb.config().base;
    v.irq = sb.config().irq;
    v.dma = sb.config().dma;
    v.version = sb.config().version;
    v.time_constant = sb.time_constant();
    // The byte-sized constant keeps the divisor within 1..256; 131 gives 1,000,000 / 125 = 8,000.
    v.rate = uint32_t(1'000'000 / (256 - v.time_constant));
    v.playing = sb.playing();
    v.speaker = sb.speaker_on();
    v.samples_played = sb.samples_played();
    v.interrupts = sb.interrupts_raised();
    v.interrupts_lost = sb.interrupts_lost();
    v.master_volume = sb.mixer(0x22);
    return v;
}

}  // namespace pc
