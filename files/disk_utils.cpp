// Directory walking, current directory and drive queries.
#include <tarnwell/files.h>

#include <cstddef>
#include <cstring>

#include "core/critical_guard.h"
#include "core/state.h"
#include "pc/machine.h"

using twl::machine;
using twl::state;

// An empty mask continues the search an earlier call left in find_record, so the transfer area is
// set before either search. name needs room for 13 bytes.
void TWLdir(const char* mask, int16_t attribute, char* name) {
    twl::CriticalGuard guard;
    pc::Disk& disk = machine().disk();
    disk.set_transfer_area({pc::Dos::kDataSeg, uint16_t(twl::kStateOff + offsetof(twl::State, find_record))});
    pc::DosResult found = mask[0] == 0 ? disk.find_next() : disk.find_first(mask, uint16_t(attribute));
    const uint8_t* record = state().find_record;
    // An entry sharing no attribute bit with the request also gives an empty name; attribute 0
    // therefore always does.
    if (found.carry || (record[pc::FindRecord::kAttribute] & uint8_t(attribute)) == 0) {
        std::memset(name, 0, 13);  // nothing found: an empty name
        return;
    }
    std::memcpy(name, record + pc::FindRecord::kName, 13);
}

void TWLpath(char* path) {
    pc::Disk& disk = machine().disk();
    // current_drive counts from 0, current_directory from 1: C is 2, then 3.
    disk.current_directory(uint8_t(disk.current_drive() + 1), path);
}

int16_t TWLdrive(void) { return int16_t('A' + machine().disk().current_drive()); }

int16_t TWLnumdrives(void) {
    pc::Disk& disk = machine().disk();
    // Reselecting the current drive yields the upper bound; counting stops at the first refused
    // number, so drives past a gap are left out.
    uint16_t letters = disk.select_drive(disk.current_drive()).value;
    int16_t count = 0;
    while (count < letters && !disk.logical_drive_map(uint8_t(count + 1)).carry) ++count;
    return count;
}

void TWLsetdrive(int16_t drive) {
    if (drive < 0 || drive > 0xFF) return;  // past what DL holds: no drive, nothing changes
    machine().disk().select_drive(uint8_t(drive));
}
