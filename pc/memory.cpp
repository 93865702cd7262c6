/*
 * Allocates the machine's RAM and switches the host storage that each page-frame slot points to.
 */
#include "pc/memory.h"

#include <cassert>
#include <algorithm>
#include <cstring>

namespace pc {

HostBytes allocate_host_bytes(size_t n) {
    // The trailing () zeroes the bytes; the aligned new needs the matching delete in
    // PageAlignedDelete.
    return HostBytes(new (std::align_val_t{4096}) uint8_t[n]());
}

Memory::Memory() : ram_(allocate_host_bytes(0x100000)) {
    floating_.fill(0xFF);
    for (int k = 0; k < 4; ++k) map_frame_page(k, nullptr);
}

void Memory::map_frame_page(int k, uint8_t* page) {
    if (!page) {
        page = floating_.data() + size_t(k) * kPageSize;
        // Refilled on each unmap, since writes to an unmapped page land here and would read back.
        std::fill_n(page, kPageSize, uint8_t(0xFF));
    }
    frame_[k] = page;
}

uint8_t* Memory::span(uint16_t seg, uint16_t off, size_t len) {
    uint8_t* first = at(seg, off);
#ifndef NDEBUG
    // Only the seams between 16 KiB pages can break a run.
    uint32_t start = uint32_t(seg) * 16u + off;
    // For 20h bytes at E000:3FF0, the one seam checked is E4000h.
    for (uint32_t seam = (start / kPageSize + 1) * kPageSize; len && seam < start + len; seam += kPageSize)
        assert(linear(seam) == linear(seam - 1) + 1 && "run crosses unrelated frame pages");
#else
    (void)len;
#endif
    return first;
}

}  // namespace pc
