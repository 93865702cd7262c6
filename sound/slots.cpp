// Sound slots: WAV and raw loaders.
#include <tarnwell/sound.h>

#include <cstring>

#include "core/resolver.h"
#include "core/state.h"
#include "core/critical_guard.h"
#include "core/dos_file.h"
#include "pc/machine.h"

namespace twl {

namespace {

// A slot the library holds: 1..the slot count, with the expanded memory there.
bool slot_exists(int16_t slot) {
    const State& s = state();
    return s.page_count != 0 && slot >= 1 && slot <= s.slot_count;
}

// Maps the slot into the window and fills it with silence; its 65,536 bytes.
uint8_t* clear_slot(int16_t slot) {
    State& s = state();
    map_window(uint16_t(s.first_sound_page + 4 * (slot - 1)));
    uint8_t* samples = machine().memory().span(s.window_seg, 0, 0x10000);
    std::memset(samples, 0x80, 0x10000);
    return samples;
}

// The header checks in file order: 0 passed, else the loader's code.
int16_t check_header(DosFile& file, uint32_t& data_size) {
    static constexpr char kRiff[4] = {'R', 'I', 'F', 'F'}, kWave[4] = {'W', 'A', 'V', 'E'};
    data_size = 0;
    for (int at = 0; at < 44; ++at) {
        uint8_t b;
        // A file ending inside the header reads as a failed read.
        if (file.read_byte(b) != DosFile::Io::kOk) return 2;
        if (at < 4 && b != uint8_t(kRiff[at])) return 3;
        if (at >= 8 && at < 12 && b != uint8_t(kWave[at - 8])) return 3;
        if (at == 22 && b != 1) return 4;
        if (at >= 40) data_size |= uint32_t(b) << 8 * (at - 40);
        if (at == 43 && data_size > 0xFFFF) return 5;
    }
    return 0;
}

}  // namespace

}  // namespace twl

using namespace twl;

int16_t TWLloadsound(int16_t slot, const char* name) {
    CriticalGuard guard;
    if (!slot_exists(slot)) return 6;
    DosFile file;
    if (!file.open_read(name)) return 1;
    uint32_t size;
    int16_t result = check_header(file, size);
    if (result == 0) {
        state().sound_end[slot] = int32_t(size) - 1;
        if (file.read(clear_slot(slot), uint16_t(size)) == DosFile::Io::kFailed) result = 2;
    }
    file.close();
    return result;
}

int16_t TWLloadrawsound(int16_t slot, const char* name, uint16_t offset_high, uint16_t offset_low, uint16_t count) {
    CriticalGuard guard;
    if (!slot_exists(slot)) return 4;
    pc::Disk& disk = machine().disk();
    pc::DosResult file = disk.open_file(name, 0);
    if (!file) return 1;
    int16_t result = 0;
    if (!disk.move_file_pointer(file.value, 0, int32_t(uint32_t(offset_high) << 16 | offset_low))) {
        result = 2;
    } else {
        state().sound_end[slot] = count;
        pc::DosResult read = disk.read_file(file.value, clear_slot(slot), count);
        if (!read) result = 2;
        else if (read.value == 0) result = 3;
    }
    disk.close_file(file.value);
    return result;
}
