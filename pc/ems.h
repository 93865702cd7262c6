// Expanded-memory manager (INT 67h). Each handle's pages are one contiguous
// host allocation, and mapping a page is a pointer store into the memory
// map's page-frame table, so consecutive logical pages mapped in order form
// one contiguous run.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/memory.h"

namespace pc {

class Machine;

// Status codes the manager returns in AH.
enum EmsStatus : uint8_t {
    kEmsOk = 0x00,
    kEmsBadHandle = 0x83,
    kEmsNoHandles = 0x85,
    kEmsContextSaved = 0x86,
    kEmsNotEnoughPages = 0x88,
    kEmsZeroPages = 0x89,
    kEmsBadLogicalPage = 0x8A,
    kEmsBadPhysicalPage = 0x8B,
    kEmsSaveAreaInUse = 0x8D,
    kEmsNoSavedContext = 0x8E,
};

struct EmsResult {
    uint8_t status = kEmsOk;
    uint16_t value = 0;  // BX or DX, as the request defines

    static constexpr EmsResult ok(uint16_t value = 0) { return {kEmsOk, value}; }
    static constexpr EmsResult fail(uint8_t status) { return {status, 0}; }
};

struct EmsConfig {
    bool present = true;
    uint16_t total_pages = 512;  // 8 MiB
    uint16_t free_pages = 512;   // the rest is held by other programs
};

class Ems {
public:
    static constexpr uint16_t kDriverSeg = 0x00C0;   // device header at 00C0:0000
    static constexpr uint16_t kEntryOff = 0x0012;    // INT 67h entry just past it

    explicit Ems(EmsConfig cfg = {});
    // Writes the device header and points vector 67h at the driver (or, when
    // absent, at a plain return in ROM).
    void attach(Machine& m);

    EmsResult page_frame();                                         // 41h: BX = segment
    EmsResult unallocated_pages();                                  // 42h: BX = free, DX = total
    EmsResult allocate(uint16_t pages);                             // 43h: DX = handle
    EmsResult map_page(uint8_t phys, uint16_t logical, uint16_t handle);  // 44h
    EmsResult release(uint16_t handle);                             // 45h
    EmsResult save_mapping(uint16_t handle);                        // 47h
    EmsResult restore_mapping(uint16_t handle);                     // 48h

    bool present() const { return cfg_.present; }
    // Host storage of a handle's logical page, for tests; nullptr if none.
    uint8_t* page(uint16_t handle, uint16_t logical);
    const uint8_t* page(uint16_t handle, uint16_t logical) const {
        return const_cast<Ems*>(this)->page(handle, logical);
    }

    // What the manager holds, as a status display shows it.
    uint16_t total_pages() const { return cfg_.total_pages; }
    uint16_t free_pages() const { return free_pages_; }
    // Pages of each handle in use, index = handle number (0 the system's);
    // an unused handle number holds -1.
    std::vector<int> handle_pages() const;
    struct FrameMapping {
        uint16_t handle = 0xFFFF;   // FFFFh: nothing mapped
        uint16_t logical = 0xFFFF;
    };
    FrameMapping mapped(int phys) const { return {mapping_[phys].handle, mapping_[phys].logical}; }

    struct Counters {
        unsigned map_requests = 0;
        unsigned allocations = 0;
        unsigned releases = 0;
        unsigned saves = 0;
        unsigned restores = 0;
    };
    const Counters& counters() const { return counters_; }
    void reset_counters() { counters_ = {}; }

private:
    struct Mapping {
        uint16_t handle = 0xFFFF;
        uint16_t logical = 0xFFFF;
    };
    struct Handle {
        bool used = false;
        uint16_t pages = 0;
        HostBytes storage;
        bool saved = false;
        std::array<Mapping, 4> save_area{};
    };

    void apply(uint8_t phys, Mapping map);
    Handle* find(uint16_t handle) {
        if (handle == 0 || handle >= handles_.size() || !handles_[handle].used) return nullptr;
        return &handles_[handle];
    }

    Machine* m_ = nullptr;
    EmsConfig cfg_;
    uint16_t free_pages_;
    std::vector<Handle> handles_;  // index = handle number; 0 is the system's
    std::array<Mapping, 4> mapping_{};
    Counters counters_;
};

}  // namespace pc
