#include "pc/memory.h"

#include <cassert>
#include <algorithm>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWL_HAS_ASAN 1
#endif
#endif
#ifndef TWL_HAS_ASAN
#define TWL_HAS_ASAN 0
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace pc {

// Fresh pages from the system are zero until written, so nothing is cleared
// at start-up. The sanitizer builds take the heap, whose ends they watch.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_ADDRESS__) && !TWL_HAS_ASAN
#define TWL_PAGES_FROM_SYSTEM 1
#else
#define TWL_PAGES_FROM_SYSTEM 0
#endif

HostBytes allocate_host_bytes(size_t n) {
#if TWL_PAGES_FROM_SYSTEM
    void* p = mmap(nullptr, std::max<size_t>(n, 1), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return HostBytes(static_cast<uint8_t*>(p), PageAlignedDelete{std::max<size_t>(n, 1)});
#else
    return HostBytes(new (std::align_val_t{4096}) uint8_t[n](), PageAlignedDelete{n});
#endif
}

void PageAlignedDelete::operator()(uint8_t* p) const {
#if TWL_PAGES_FROM_SYSTEM
    munmap(p, size);
#else
    ::operator delete[](p, std::align_val_t{4096});
#endif
}

Memory::Memory() : ram_(allocate_host_bytes(0x100000)) {
    floating_.fill(0xFF);
    for (int k = 0; k < 4; ++k) map_frame_page(k, nullptr);
}

void Memory::unmap_frame_page(int k) {
    uint8_t* page = floating_.data() + size_t(k) * kPageSize;
    std::fill_n(page, kPageSize, uint8_t(0xFF));
    frame_[k] = page;
}

void Memory::check_span(uint16_t seg, uint16_t off, size_t len) {
    // Only the seams between 16 KiB pages can break a run.
    uint32_t start = uint32_t(seg) * 16u + off;
    for (uint32_t seam = (start / kPageSize + 1) * kPageSize; len && seam < start + len; seam += kPageSize)
        assert(linear(seam) == linear(seam - 1) + 1 && "run crosses unrelated frame pages");
}

}  // namespace pc
