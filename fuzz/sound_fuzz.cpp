// TWLloadsound or TWLloadrawsound on a file of the input's bytes, into a slot
// of a fresh machine whose layers and slots hold a pattern: the result code
// is the one the file's bytes call for, only the slot loaded (and its end,
// and the file routines' own state) changes, the slot holds exactly the
// file's samples then silence, and a sound that loaded plays back its own
// bytes block by block through the mixer until its documented end.
//
// Input: a mode byte (bit 0 the raw loader, bit 1 no file at all, bits 2..4
// the slot number, bit 5 TWLinit with no slots), for the raw loader the
// offset's high and low words and the count, then the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/state.h"
#include "fuzz/common.h"
#include "sound/mixer.h"

using namespace twl_fuzz;

namespace {

constexpr int16_t kLayers = 1, kSlots = 3;
constexpr int16_t kSlotNumbers[] = {1, 2, 3, 0, 4, -1, 256, 3};

// The code TWLloadsound must give, from the header's bytes in file order.
int16_t wav_result(std::string_view f, bool slot_ok, bool present, uint32_t& data_size) {
    data_size = 0;
    if (!slot_ok) return 6;
    if (!present) return 1;
    for (size_t at = 0; at < 44; ++at) {
        if (at >= f.size()) return 2;
        const uint8_t b = uint8_t(f[at]);
        if (at < 4 && b != uint8_t("RIFF"[at])) return 3;
        if (at >= 8 && at < 12 && b != uint8_t("WAVE"[at - 8])) return 3;
        if (at == 22 && b != 1) return 4;
        if (at >= 40) data_size |= uint32_t(b) << 8 * (at - 40);
    }
    return data_size > 0xFFFF ? 5 : 0;
}

// State record bytes a loader may change: the slot's end, the window page
// and the file routines' own fields.
bool loader_may_change(size_t i, int16_t slot) {
    using twl::State;
    auto in = [i](size_t at, size_t size) { return i >= at && i < at + size; };
    return (slot >= 0 && slot < 256 && in(offsetof(State, sound_end) + 4 * size_t(slot), 4)) ||
           in(offsetof(State, window_page), sizeof(State::window_page)) ||
           in(offsetof(State, file_byte), offsetof(State, find_record) + sizeof(State::find_record) - offsetof(State, file_byte));
}

// Plays `slot` on voice 1 at full volume, running the card's handler once
// per block: every block it mixes is the slot's next 256 bytes, up to the
// first block that starts past `end` (or the slot's last block).
void plays_back(int16_t slot, int32_t end, const std::vector<uint8_t>& samples) {
    check(TWLinstallsound(1, 0x220, 7, 1) == 0, "TWLinstallsound failed");
    TWLplaysound(slot, 1, 0);
    check(TWLvoicebusy(1) == -1, "TWLplaysound did not start the voice");
    const twl::State& s = twl::state();
    for (uint32_t position = 0;; position += 256) {
        twl::sound_interrupt();
        if (std::memcmp(s.next_block, samples.data() + position, 256) != 0)
            fail("the block mixed at offset " + std::to_string(position) + " is not the slot's");
        const bool last = position == 0xFF00 || int32_t(position) > end;
        check(TWLvoicebusy(1) == (last ? 0 : -1), "the voice " + std::string(last ? "plays on" : "stopped") +
                                                      " after the block at " + std::to_string(position) +
                                                      ", end " + std::to_string(end));
        if (last) break;
    }
    twl::sound_interrupt();
    check(std::all_of(s.next_block, s.next_block + 256, [](uint8_t b) { return b == 0x80; }),
          "an idle voice is heard");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t mode = in.u8();
    const bool raw = mode & 1, present = !(mode & 2), no_slots = mode & 32;
    const int16_t slot = kSlotNumbers[(mode >> 2) & 7];
    uint16_t offset_high = 0, offset_low = 0, count = 0;
    if (raw) offset_high = in.u16(), offset_low = in.u16(), count = in.u16();
    const std::string_view file = in.rest();

    TempDir drive;
    if (present) drive.write("SOUND.WAV", file);
    Session session(drive.path);
    check(TWLinit(kLayers, no_slots ? 0 : kSlots) == 0, "TWLinit failed");
    const int16_t slots = no_slots ? 0 : kSlots;
    const int blocks = kLayers + slots;
    // A pattern in every layer and slot, so that a stray write shows.
    for (uint16_t page = 0; page < 4 * blocks; ++page) {
        uint8_t* p = session.machine.ems().page(twl::state().page_handle, page);
        for (size_t i = 0; i < pc::kPageSize; ++i) p[i] = uint8_t(i * 5 + page * 29 + i / 241);
    }
    static Snapshot before, after;  // kept between inputs: their storage is not made afresh
    before.take(blocks);
    const twl::State& s = twl::state();
    const auto* record = reinterpret_cast<const uint8_t*>(&s);
    const std::vector<uint8_t> state_before(record, record + sizeof(twl::State));

    const bool slot_ok = slot >= 1 && slot <= slots;
    uint32_t data_size = 0;
    int16_t want, result;
    std::string_view samples;  // what the slot must hold from offset 0 on success
    int32_t end = 0;
    if (!raw) {
        want = wav_result(file, slot_ok, present, data_size);
        result = TWLloadsound(slot, "SOUND.WAV");
        if (want == 0) samples = file.substr(44, data_size), end = int32_t(data_size) - 1;
    } else {
        const int32_t offset = int32_t(uint32_t(offset_high) << 16 | offset_low);
        want = !slot_ok ? 4 : !present ? 1 : offset < 0 ? 2 : 0;
        if (want == 0) {
            samples = size_t(offset) < file.size() ? file.substr(size_t(offset), count) : std::string_view();
            if (samples.empty()) want = 3;
            end = count;
        }
        result = TWLloadrawsound(slot, "SOUND.WAV", offset_high, offset_low, count);
    }
    check(result == want, std::string(raw ? "TWLloadrawsound" : "TWLloadsound") + " gave " + std::to_string(result) +
                              ", not " + std::to_string(want));

    after.take(blocks);
    const int changed = slot_ok ? kLayers + slot : -1;
    after.expect_same(before, changed, {.kind = Allowed::block, .sets_state = true}, raw ? "TWLloadrawsound" : "TWLloadsound");
    for (size_t i = 0; i < state_before.size(); ++i)
        if (record[i] != state_before[i] && !loader_may_change(i, slot))
            fail("the loader changed state record byte " + std::to_string(i));
    if (!slot_ok) return 0;

    const std::vector<uint8_t>& got = after.layer(changed);
    const std::vector<uint8_t>& was = before.layer(changed);
    std::vector<uint8_t> silence(65536, 0x80);
    std::copy(samples.begin(), samples.end(), silence.begin());
    const bool filled = want == 0 || (raw && want == 3);  // the raw loader clears the slot before it reads
    if (filled) {
        check(got == silence, "the slot does not hold the file's samples then silence");
        check(s.sound_end[slot] == end, "the sound's end is " + std::to_string(s.sound_end[slot]) + ", not " +
                                            std::to_string(end));
    } else {
        // A load that failed leaves the slot as it was, or silent.
        check(got == was || std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 0x80; }),
              "a failed load left the slot half written");
    }
    if (want == 0) {
        plays_back(slot, end, got);
        // Mixing reads the slots and writes none of them, nor the layers.
        before.take(blocks);
        for (int n = 0; n <= blocks; ++n)
            check(before.layer(n) == after.layer(n), "playing changed block " + std::to_string(n) + " (the screen, a layer or a slot)");
    }
    return 0;
}
