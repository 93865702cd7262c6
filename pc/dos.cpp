#include "pc/dos.h"

#include "pc/machine.h"

namespace pc {

Dos::Dos(DosConfig cfg) : cfg_(std::move(cfg)) {}

void Dos::attach(Machine& m) {
    m_ = &m;
    uint32_t paras = kProgramFixedParas + (cfg_.program_reserve + 15) / 16;
    uint32_t room = kArenaEnd - kPsp;
    if (paras > room) paras = room;
    write_mcb({kArenaStart, 'Z', kPsp, uint16_t(paras)});
    m_->register_code(kDefaultCritical, [this](Regs& r) {
        ++prompts_;           // "Abort, Retry, Fail?" would be on the screen now
        r.set_al(kFail);      // and nobody is there to answer it
    });
    m_->memory().set_vector(0x24, kDefaultCritical);
}

FarAddr Dos::get_vector(uint8_t n) {
    m_->service_call();
    return m_->memory().vector(n);
}

void Dos::set_vector(uint8_t n, FarAddr handler) {
    m_->service_call();
    m_->memory().set_vector(n, handler);
}

Dos::Mcb Dos::read_mcb(uint16_t seg) {
    Memory& mem = m_->memory();
    return {seg, char(mem.read8(seg, 0)), mem.read16(seg, 1), mem.read16(seg, 3)};
}

void Dos::write_mcb(const Mcb& mcb) {
    Memory& mem = m_->memory();
    mem.write8(mcb.seg, 0, uint8_t(mcb.kind));
    mem.write16(mcb.seg, 1, mcb.owner);
    mem.write16(mcb.seg, 3, mcb.size);
}

// Walks the chain to the control block of `block`; false if the chain is
// broken or `block` does not start a block.
bool Dos::find_block(uint16_t block, Mcb* out) {
    uint32_t seg = kArenaStart;
    while (seg < kArenaEnd) {
        Mcb mcb = read_mcb(uint16_t(seg));
        if (mcb.kind != 'M' && mcb.kind != 'Z') return false;
        if (seg + 1 == block) {
            *out = mcb;
            return true;
        }
        if (mcb.kind == 'Z') return false;
        seg += 1u + mcb.size;
    }
    return false;
}

// Joins every free block that directly follows `mcb` into it.
void Dos::merge_free_after(Mcb& mcb) {
    while (mcb.kind == 'M') {
        uint32_t next_seg = uint32_t(mcb.seg) + 1 + mcb.size;
        if (next_seg >= kArenaEnd) break;
        Mcb next = read_mcb(uint16_t(next_seg));
        if (next.owner != 0 || (next.kind != 'M' && next.kind != 'Z')) break;
        mcb.size = uint16_t(mcb.size + 1 + next.size);
        mcb.kind = next.kind;
    }
    write_mcb(mcb);
}

DosResult Dos::allocate(uint16_t paragraphs) {
    m_->service_call();
    uint16_t largest = 0;
    uint32_t seg = kArenaStart;
    while (seg < kArenaEnd) {
        Mcb mcb = read_mcb(uint16_t(seg));
        if (mcb.kind != 'M' && mcb.kind != 'Z') return {true, kDosArenaTrashed, 0};
        if (mcb.owner == 0) {
            merge_free_after(mcb);
            if (mcb.size >= paragraphs) {
                split(mcb, paragraphs);
                mcb.owner = kPsp;
                write_mcb(mcb);
                return {false, uint16_t(seg + 1), 0};
            }
            if (mcb.size > largest) largest = mcb.size;
        }
        if (mcb.kind == 'Z') break;
        seg += 1u + mcb.size;
    }
    return {true, kDosNoMemory, largest};
}

DosResult Dos::free(uint16_t segment) {
    m_->service_call();
    Mcb mcb;
    if (!find_block(segment, &mcb) || mcb.owner == 0) return {true, kDosBadBlock, 0};
    mcb.owner = 0;
    write_mcb(mcb);
    return {};
}

DosResult Dos::resize(uint16_t segment, uint16_t paragraphs) {
    m_->service_call();
    Mcb mcb;
    if (!find_block(segment, &mcb) || mcb.owner == 0) return {true, kDosBadBlock, 0};
    // Growing takes from free blocks that follow directly.
    Mcb grown = mcb;
    if (paragraphs > mcb.size) merge_free_after(grown);
    uint16_t most = grown.size;
    // Not enough: the merged free space stays free behind the unchanged block.
    split(grown, most >= paragraphs ? paragraphs : mcb.size);
    write_mcb(grown);
    if (most < paragraphs) return {true, kDosNoMemory, most};
    return {};
}

// Cuts `mcb` to `paragraphs`, the rest becoming a free block behind it
// (joined with free blocks that follow). The caller writes `mcb`.
void Dos::split(Mcb& mcb, uint16_t paragraphs) {
    if (mcb.size <= paragraphs) return;
    Mcb rest{uint16_t(mcb.seg + 1 + paragraphs), mcb.kind, 0, uint16_t(mcb.size - paragraphs - 1)};
    merge_free_after(rest);
    mcb.kind = 'M';
    mcb.size = paragraphs;
}

uint16_t Dos::block_size(uint16_t segment) {
    Mcb mcb;
    return find_block(segment, &mcb) ? mcb.size : 0;
}

uint16_t Dos::largest_free() {
    uint16_t largest = 0;
    uint32_t seg = kArenaStart;
    while (seg < kArenaEnd) {
        Mcb mcb = read_mcb(uint16_t(seg));
        if (mcb.kind != 'M' && mcb.kind != 'Z') break;
        if (mcb.owner == 0) {
            merge_free_after(mcb);
            if (mcb.size > largest) largest = mcb.size;
        }
        if (mcb.kind == 'Z') break;
        seg += 1u + mcb.size;
    }
    return largest;
}

const std::string* Dos::getenv(const std::string& name) const {
    auto it = cfg_.environment.find(name);
    return it == cfg_.environment.end() ? nullptr : &it->second;
}

CriticalAction Dos::critical_error(uint8_t drive, uint16_t code, bool writing) {
    Regs r;
    r.set_ah(uint8_t(writing ? 0x39 : 0x38));  // disk error, fail/retry/ignore allowed, write flag
    r.set_al(drive);
    r.di = code;
    m_->interrupt(0x24, r);
    uint8_t action = r.al();
    return action <= kFail ? CriticalAction(action) : kFail;
}

}  // namespace pc
