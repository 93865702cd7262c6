#include "core/reserve.h"

#include "core/state.h"

namespace twl {

namespace {
using pc::Dos;
}

uint32_t reserve_size() {
    uint16_t paras = machine().dos().block_size(Dos::kPsp);
    return paras > Dos::kProgramFixedParas ? uint32_t(paras - Dos::kProgramFixedParas) * 16 : 0;
}

uint32_t reserve_adjust(int32_t delta) {
    Dos& dos = machine().dos();
    int64_t target = int64_t(reserve_size()) + delta;
    if (target < 0) target = 0;
    int64_t paras = Dos::kProgramFixedParas + target / 16;
    if (paras > 0xFFFF) paras = 0xFFFF;
    pc::DosResult r = dos.resize(Dos::kPsp, uint16_t(paras));
    if (!r && r.value == pc::kDosNoMemory && r.extra > 0) dos.resize(Dos::kPsp, r.extra);
    return reserve_size();
}

}  // namespace twl
