// The blender map's 64 KiB of conventional memory, and the library id.
#include <tarnwell/core.h>

#include <cstring>

#include "core/reserve.h"
#include "core/state.h"
#include "pc/machine.h"

using namespace twl;

int16_t TWLid(void) { return int16_t(state().id); }

namespace {

// 0 obtained, 1 DOS refused, 2 a map already exists.
int16_t allocate_bmap() {
    State& s = state();
    if (s.bmap_flag == 1) return 2;
    pc::DosResult r = machine().dos().allocate(0x1000);
    if (!r) return 1;
    s.bmap_seg = r.value;
    s.bmap_flag = 1;
    uint8_t* map = machine().memory().span(s.bmap_seg, 0, 0x10000);
    for (int f = 0; f < 256; ++f) std::memset(map + f * 256, f, 256);
    return 0;
}

}  // namespace

int16_t TWLinitbmap(void) {
    // The map's 64 KiB come out of the program's own memory reserve: hand
    // them back to DOS, take the block, and check the reserve could not grow
    // back over it.
    uint32_t s1 = reserve_adjust(-65537);
    int16_t result = allocate_bmap();
    uint32_t s2 = reserve_adjust(65537);
    return uint16_t(s2) == uint16_t(s1) ? result : 1;
}
