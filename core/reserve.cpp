/*
 * Changes the reserve by resizing the program's DOS block, and keeps the program's byte count in
 * step with what DOS granted.
 */
#include "core/reserve.h"

#include <tarnwell/program.hpp>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {
using pc::Dos;
}

uint32_t reserve_size() { return program().reserve_bytes(); }

uint32_t reserve_adjust(int32_t delta) {
    Dos& dos = machine().dos();
    uint32_t& bytes = program().reserve_bytes();
    int64_t target = int64_t(bytes) + delta;
    if (target < 0) target = 0;
    // The division drops a part paragraph: a target of 100 bytes adds 6 paragraphs, which hold 96.
    int64_t paras = Dos::kProgramFixedParas + target / 16;
    if (paras > 0xFFFF) paras = 0xFFFF;
    pc::DosResult r = dos.resize(Dos::kPsp, uint16_t(paras));
    if (r) {
        bytes = uint32_t(target);
    } else if (r.value == pc::kDosNoMemory) {
        // Grow only as far as DOS allows: whole paragraphs of what is there.
        uint16_t most = r.extra;
        uint32_t held = uint32_t(most - Dos::kProgramFixedParas) * 16;
        // The count changes only if the most DOS offers beats the present size and the second
        // resize succeeds.
        if (held > bytes && dos.resize(Dos::kPsp, most)) bytes = held;
    }
    return bytes;
}

}  // namespace twl
