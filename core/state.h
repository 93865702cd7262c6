// The library state: every variable the library has, in one record that lives
// in the program's data segment in the machine's conventional memory, so each
// field has a real-mode address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <tarnwell/program.hpp>

#include "pc/dos.h"

namespace pc {
class Directory;
}

namespace twl {

struct FontImage {
    uint8_t glyphs[256][8];  // row bytes from the top, bit 7 leftmost
    uint8_t widths[256];
    uint8_t height;
};
static_assert(sizeof(FontImage) == 2305);

struct Voice {
    uint16_t slot = 0;       // 0: idle
    uint16_t position = 0;   // offset of the next block to mix, a multiple of 256
    uint16_t loop = 0;       // non-zero: start again at 0 at the end
    uint16_t volume = 31;    // 0..31
};

struct State {
    State();

    // Start-up, expanded memory and the window.
    uint16_t id = 287;
    char manager_signature[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
    uint16_t window_seg = 0;
    uint16_t page_handle = 0;
    uint16_t window_page = 0;    // first logical page in the window; FFFFh none
    uint16_t page_count = 0;     // 0: no expanded memory held

    // Sprites.
    uint16_t put_mode = 0;       // 0 transparent, else opaque

    // Drawing.
    int16_t line_work[9] = {};   // scratch of the line drawer
    int16_t clip_left = 0, clip_right = 319, clip_top = 0, clip_bottom = 199;

    // Blender map.
    uint8_t bmap_flag = 0;
    uint16_t bmap_seg = 0;

    // Text.
    uint8_t text_style = 0;
    uint8_t text_back_colour = 0;
    FontImage font;

    // Files.
    uint8_t file_byte = 0;
    uint8_t dump_header[7];
    uint8_t bmp_header[54];
    uint8_t pcx_header[128];
    uint16_t prev_critical_seg = 0, prev_critical_off = 0;
    uint8_t find_record[43] = {};

    // Keyboard.
    uint8_t keyboard_installed = 0;
    uint16_t prev_keyboard_seg = 0, prev_keyboard_off = 0;
    uint8_t saved_lock_flags = 0;
    uint8_t key_state[128] = {};
    uint8_t scan_plain[128];
    uint8_t scan_shifted[128];

    // Joysticks.
    uint8_t joy_present[2] = {};
    int16_t joy_dead_zone = 40;
    int16_t joy_x[2] = {}, joy_y[2] = {};
    int16_t joy_centre_x[2] = {}, joy_centre_y[2] = {};
    uint8_t joy_buttons[4] = {};  // stick 0 b0, stick 1 b0, stick 0 b1, stick 1 b1
    uint8_t joy_port_masks[8] = {0x01, 0x02, 0x10, 0x20, 0x04, 0x08, 0x40, 0x80};

    // Mouse.
    uint8_t mouse_found = 0;
    uint8_t pointer_shown = 0;
    int16_t mouse_x = 0, mouse_y = 0;
    uint8_t mouse_buttons = 0;
    uint16_t default_pointer[32];
    uint8_t pointer_transfer[64] = {};  // a caller's pointer image, handed to the driver

    // Sound card.
    uint8_t sound_installed = 0;
    uint16_t sb_base = 0x220;
    uint8_t sb_irq = 7;
    uint8_t sb_dma = 1;
    uint8_t sb_irq_bit = 0x80;
    uint8_t sb_irq_unmask = 0x7F;
    uint16_t dma_page_port = 0x83, dma_addr_port = 0x02, dma_count_port = 0x03;
    uint8_t time_constant = 0xA5;
    uint16_t voice_count = 8;
    uint16_t prev_sound_seg = 0, prev_sound_off = 0;
    uint8_t dma_space[512];       // the card plays 256 bytes of it, not crossing 64 KiB; starts silent

    // Sound slots, voices and mixing.
    uint8_t slot_count = 0;
    uint16_t first_sound_page = 0;
    int32_t sound_end[256] = {};  // index = slot number
    Voice voices[33];             // index = voice number, 1..32
    uint8_t active_voices = 0;
    uint8_t sound_paused = 0;
    int16_t mix_accumulator[256] = {};
    uint8_t next_block[256];      // starts silent (80h)
    uint8_t volume_table[256 * 32];
    int16_t volume_columns[32][256];  // the volume table by volume, less 128: what a sample adds to the mix

    // Triangles and rotation.
    int16_t edge_tables[4][200] = {};
    int16_t cosine[256];

    // Bits.
    uint8_t high_bit = 6;
};
static_assert(std::is_standard_layout_v<State>);
static_assert(sizeof(State) < 0x10000, "must fit the data segment");

// Far addresses of the library's own code, for the vectors and drivers that
// call it.
inline constexpr pc::FarAddr kKeyboardHandler{pc::Dos::kCodeSeg, 0x0100};
inline constexpr pc::FarAddr kMouseHandler{pc::Dos::kCodeSeg, 0x0200};
inline constexpr pc::FarAddr kSoundHandler{pc::Dos::kCodeSeg, 0x0300};
inline constexpr pc::FarAddr kCriticalHandler{pc::Dos::kCodeSeg, 0x0400};
// Offset of the state record in the data segment.
inline constexpr uint16_t kStateOff = 0x0000;

// Publishes every field of `s` (the record in machine memory) in the
// machine's directory under its name in the record: "clip_left",
// "voices.slot", ... Layers, sound slots and the blender map are then found
// as the library keeps them: layer n (1..first_sound_page / 4) in logical
// pages 4(n-1)..4n-1 of page_handle, slot n (1..slot_count) in the four
// pages from first_sound_page + 4(n-1), sound_end[n] its last byte, the
// blender map at bmap_seg:0 while bmap_flag is 1.
void publish_state(pc::Directory& d, const State& s);

// The state record of the program running now (twl::machine() and
// twl::program() are in <tarnwell/program.hpp>).
inline State& state() { return program().state(); }

}  // namespace twl
