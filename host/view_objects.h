// The running program's objects as its published fields describe them (see
// pc/directory.h): layers in expanded memory, the clip box, the blender map,
// the sound voices and slots. Read straight from the machine, nothing copied.
//
// The program publishes its state record's fields by name; their meaning is
// the library's documented layout: layer n (1..first_sound_page / 4, while
// page_count covers it) in logical pages 4(n-1)..4n-1 of page_handle, slot n
// (1..slot_count) in the four pages from first_sound_page + 4(n-1) with
// sound_end[n] its last byte, the blender map (entry f * 256 + b) at
// bmap_seg:0 while bmap_flag is 1, the keys held in key_state while
// keyboard_installed is 1.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/machine_view.h"

namespace host {

inline constexpr int kLayerBytes = 64000;

struct ViewLayer {
    int number = 0;                  // 0: the screen
    const uint8_t* pixels = nullptr;  // 320 x 200 colour indexes
};

struct ViewVoice {
    int number = 0;   // 1..32
    int slot = 0;     // 0: idle
    int position = 0, end = 0;
    bool loop = false;
    int volume = 0;   // 0..31
};

struct ViewSlot {
    int number = 0;
    const uint8_t* samples = nullptr;  // 8-bit unsigned
    int32_t length = 0;                // bytes loaded (0: empty)
};

struct ViewObjects {
    bool published = false;  // the program published its fields
    std::vector<ViewLayer> layers;  // the screen first
    int clip_left = 0, clip_top = 0, clip_right = 319, clip_bottom = 199;
    const uint8_t* blender_map = nullptr;  // 65,536 entries, or none
    bool sound_installed = false, sound_paused = false;
    int active_voices = 0;
    std::vector<ViewVoice> voices;
    std::vector<ViewSlot> slots;
    bool keyboard_installed = false;
    std::vector<int> keys_held;  // scan codes the keyboard handler holds down
};

ViewObjects read_objects(const pc::MachineView& view);

}  // namespace host
