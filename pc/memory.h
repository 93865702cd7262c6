// The real-mode address space: 1 MiB addressed as segment:offset, with the
// expanded-memory page frame routed through a page table instead of copied.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace pc {

// Host storage for machine memory, aligned to a host page so that blocks at
// paragraph-aligned machine addresses are as aligned for wide loads as the
// machine address allows.
struct PageAlignedDelete {
    size_t size = 0;
    void operator()(uint8_t* p) const;
};
using HostBytes = std::unique_ptr<uint8_t[], PageAlignedDelete>;
// `n` zeroed bytes. Pages nobody touches cost nothing: a machine's megabyte
// and its expanded memory come into being as the program uses them.
HostBytes allocate_host_bytes(size_t n);

struct FarAddr {
    uint16_t seg = 0;
    uint16_t off = 0;
    constexpr uint32_t linear() const { return uint32_t(seg) * 16u + off; }
    constexpr uint32_t packed() const { return uint32_t(seg) << 16 | off; }
    friend constexpr bool operator==(FarAddr, FarAddr) = default;
};

// Fixed places of the memory map.
inline constexpr uint16_t kBiosDataSeg = 0x0040;   // 0040:0000 BIOS data area
inline constexpr uint16_t kVgaSeg = 0xA000;        // A000:0000 mode 13h pixels
inline constexpr uint16_t kTextSeg = 0xB800;       // B800:0000 80x25 colour text
inline constexpr uint16_t kFrameSeg = 0xE000;      // E000:0000 expanded-memory page frame
inline constexpr uint16_t kRomSeg = 0xF000;        // F000:0000 BIOS ROM
inline constexpr uint16_t kRomFontOff = 0xFA6E;    // F000:FA6E 8x8 characters 0..127
inline constexpr uint32_t kPageSize = 16384;       // one expanded-memory page

class Memory {
public:
    Memory();

    // Host pointer to one byte; addresses past 1 MiB wrap as on an 8086.
    uint8_t* linear(uint32_t addr) {
        addr &= 0xFFFFF;
        uint32_t rel = addr - kFrameLinear;
        if (rel < 4 * kPageSize) return frame_[rel / kPageSize] + rel % kPageSize;
        return ram_.get() + addr;
    }
    const uint8_t* linear(uint32_t addr) const { return const_cast<Memory*>(this)->linear(addr); }
    uint8_t* at(uint16_t seg, uint16_t off) { return linear(uint32_t(seg) * 16u + off); }
    uint8_t* at(FarAddr a) { return at(a.seg, a.off); }

    // Pointer to `len` bytes that the caller will treat as one run. Debug builds
    // check that the run does not cross a page-frame page whose successor is
    // not the next host byte (unrelated pages mapped side by side).
    uint8_t* span(uint16_t seg, uint16_t off, size_t len) {
#ifndef NDEBUG
        check_span(seg, off, len);
#else
        (void)len;
#endif
        return at(seg, off);
    }

    uint8_t read8(uint16_t seg, uint16_t off) { return *at(seg, off); }
    uint16_t read16(uint16_t seg, uint16_t off) {
        return uint16_t(read8(seg, off) | read8(seg, uint16_t(off + 1)) << 8);
    }
    void write8(uint16_t seg, uint16_t off, uint8_t v) { *at(seg, off) = v; }
    void write16(uint16_t seg, uint16_t off, uint16_t v) {
        write8(seg, off, uint8_t(v));
        write8(seg, uint16_t(off + 1), uint8_t(v >> 8));
    }

    // Byte-wise copies between machine memory at `a` and host bytes, addressed
    // as the processor does: the offset wraps within the segment, the
    // address within 1 MiB, and the page frame goes through its table.
    void read_bytes(FarAddr a, void* out, size_t n) {
        for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(out)[i] = read8(a.seg, uint16_t(a.off + i));
    }
    void write_bytes(FarAddr a, const void* in, size_t n) {
        for (size_t i = 0; i < n; ++i) write8(a.seg, uint16_t(a.off + i), static_cast<const uint8_t*>(in)[i]);
    }

    // Interrupt vector n: offset word, then segment word, at 0000:n*4.
    FarAddr vector(uint8_t n) { return {read16(0, uint16_t(n * 4 + 2)), read16(0, uint16_t(n * 4))}; }
    void set_vector(uint8_t n, FarAddr a) {
        write16(0, uint16_t(n * 4), a.off);
        write16(0, uint16_t(n * 4 + 2), a.seg);
    }

    // Page frame: physical page k shows `page` (16 KiB of host storage), or
    // nothing (nullptr: the bus floats, reads give FFh).
    void map_frame_page(int k, uint8_t* page) {
        if (!page) return unmap_frame_page(k);
        frame_[k] = page;
    }
    uint8_t* frame_page(int k) const { return frame_[k]; }

private:
    static constexpr uint32_t kFrameLinear = uint32_t(kFrameSeg) * 16;
    void check_span(uint16_t seg, uint16_t off, size_t len);
    void unmap_frame_page(int k);
    HostBytes ram_;
    std::array<uint8_t*, 4> frame_{};
    // What unmapped pages show: one 16 KiB stretch per physical page, side by
    // side, so a 64 KiB run through an unmapped frame stays in machine storage.
    std::array<uint8_t, 4 * kPageSize> floating_{};
};

}  // namespace pc
