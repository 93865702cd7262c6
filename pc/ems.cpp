/*
 * Answers expanded-memory requests that arrive either as INT 67h with registers or as direct
 * method calls; the interrupt handler only unpacks registers, calls the same methods and packs the
 * result back. A request finds its handle by number, then changes the page pool, the four-slot
 * frame mapping or both. The mapping is held twice, as handle and page numbers here and as host
 * pointers in the memory map, and the two must change together. attach() has to come first, since
 * each request goes through the machine pointer.
 */
#include "pc/ems.h"

#include <cstring>

#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint16_t kMaxHandles = 255;
constexpr char kDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
}  // namespace

Ems::Ems(EmsConfig cfg) : cfg_(cfg), free_pages_(cfg.free_pages) {
    if (free_pages_ > cfg_.total_pages) free_pages_ = cfg_.total_pages;
    handles_.resize(1);
    handles_[0].used = true;  // handle 0 belongs to the system and has no pages
}

void Ems::attach(Machine& m) {
    m_ = &m;
    Memory& mem = m_->memory();
    if (!cfg_.present) {
        mem.set_vector(0x67, Machine::kIretStub);
        return;
    }
    // Character-device header: next-driver link, attributes, strategy and
    // interrupt entry offsets, then the 8-byte device name at offset 10.
    uint8_t* hdr = mem.at(kDriverSeg, 0);
    std::memset(hdr, 0, 18);
    // A next-driver link of FFFF:FFFF marks the end of the driver chain.
    hdr[0] = hdr[1] = hdr[2] = hdr[3] = 0xFF;
    // High byte of the little-endian attribute word at offset 4, making it C000h.
    hdr[5] = 0xC0;  // character device, supports IOCTL
    std::memcpy(hdr + 10, kDeviceName, 8);
    // The entry shares the header's segment because programs detect the manager by taking the
    // segment of vector 67h and comparing the name at offset 10.
    FarAddr entry{kDriverSeg, kEntryOff};
    m_->register_code(entry, [this](Regs& r) {
        EmsResult res;
        switch (r.ah()) {
            case 0x41: res = page_frame(); r.bx = res.value; break;
            // A result carries one value, so the total is put in DX separately.
            case 0x42: res = unallocated_pages(); r.bx = res.value; r.dx = cfg_.total_pages; break;
            case 0x43: res = allocate(r.bx); r.dx = res.value; break;
            case 0x44: res = map_page(r.al(), r.bx, r.dx); break;
            case 0x45: res = release(r.dx); break;
            case 0x47: res = save_mapping(r.dx); break;
            case 0x48: res = restore_mapping(r.dx); break;
            default: res.status = 0x84; break;  // function not supported
        }
        r.set_ah(res.status);
    });
    mem.set_vector(0x67, entry);
}

uint8_t* Ems::page(uint16_t handle, uint16_t logical) {
    Handle* h = find(handle);
    if (!h || logical >= h->pages) return nullptr;
    return h->storage.get() + size_t(logical) * kPageSize;
}

std::vector<int> Ems::handle_pages() const {
    std::vector<int> pages;
    for (const Handle& h : handles_) pages.push_back(h.used ? int(h.pages) : -1);
    return pages;
}

// An empty Mapping names handle FFFFh, which find() rejects, so page() yields null and the slot
// shows no storage.
void Ems::apply(uint8_t phys, Mapping map) {
    mapping_[phys] = map;
    m_->memory().map_frame_page(phys, page(map.handle, map.logical));
}

EmsResult Ems::page_frame() {
    m_->service_call();
    return EmsResult::ok(kFrameSeg);
}

EmsResult Ems::unallocated_pages() {
    m_->service_call();
    return EmsResult::ok(free_pages_);
}

EmsResult Ems::allocate(uint16_t pages) {
    m_->service_call();
    if (pages == 0) return EmsResult::fail(kEmsZeroPages);
    if (pages > free_pages_) return EmsResult::fail(kEmsNotEnoughPages);
    // The lowest unused number wins: with 1 and 3 in use, the next handle is 2.
    uint16_t number = 1;
    while (number < handles_.size() && handles_[number].used) ++number;
    if (number > kMaxHandles) return EmsResult::fail(kEmsNoHandles);
    if (number == handles_.size()) handles_.emplace_back();
    // Taken only after emplace_back(), which may move the elements.
    Handle& h = handles_[number];
    h.used = true;
    h.pages = pages;
    h.storage = allocate_host_bytes(size_t(pages) * kPageSize);
    h.saved = false;
    free_pages_ = uint16_t(free_pages_ - pages);
    ++counters_.allocations;
    return EmsResult::ok(number);
}

EmsResult Ems::map_page(uint8_t phys, uint16_t logical, uint16_t handle) {
    m_->service_call();
    // Counts failed requests too, unlike the other counters.
    ++counters_.map_requests;
    Handle* h = find(handle);
    if (!h) return EmsResult::fail(kEmsBadHandle);
    if (phys > 3) return EmsResult::fail(kEmsBadPhysicalPage);
    if (logical == 0xFFFF) {  // unmap
        apply(phys, Mapping{});
        return EmsResult::ok();
    }
    if (logical >= h->pages) return EmsResult::fail(kEmsBadLogicalPage);
    // apply() with the handle already found.
    mapping_[phys] = Mapping{handle, logical};
    m_->memory().map_frame_page(phys, h->storage.get() + size_t(logical) * kPageSize);
    return EmsResult::ok();
}

EmsResult Ems::release(uint16_t handle) {
    m_->service_call();
    Handle* h = find(handle);
    if (!h) return EmsResult::fail(kEmsBadHandle);
    if (h->saved) return EmsResult::fail(kEmsContextSaved);
    // Nothing may keep showing storage that is about to go.
    for (uint8_t k = 0; k < 4; ++k)
        if (mapping_[k].handle == handle) apply(k, Mapping{});
    // Must precede the reset below, which clears the page count and frees the storage.
    free_pages_ = uint16_t(free_pages_ + h->pages);
    *h = Handle{};
    ++counters_.releases;
    return EmsResult::ok();
}

EmsResult Ems::save_mapping(uint16_t handle) {
    m_->service_call();
    Handle* h = find(handle);
    if (!h) return EmsResult::fail(kEmsBadHandle);
    if (h->saved) return EmsResult::fail(kEmsSaveAreaInUse);
    // Saves all four slots, whichever handles they show; the handle passed in only owns the save
    // area.
    h->save_area = mapping_;
    h->saved = true;
    ++counters_.saves;
    return EmsResult::ok();
}

EmsResult Ems::restore_mapping(uint16_t handle) {
    m_->service_call();
    Handle* h = find(handle);
    if (!h) return EmsResult::fail(kEmsBadHandle);
    if (!h->saved) return EmsResult::fail(kEmsNoSavedContext);
    // Saved numbers are looked up afresh, so a handle no longer in use gives an empty slot, not a
    // dangling pointer.
    for (uint8_t k = 0; k < 4; ++k) apply(k, h->save_area[k]);
    h->saved = false;
    ++counters_.restores;
    return EmsResult::ok();
}

}  // namespace pc
