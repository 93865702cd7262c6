// The state record's fields published in the machine's directory, by their
// names in the record, so that a view of the machine can show them.
#include <string_view>
#include <type_traits>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {

// Segments, offsets and ports read best in hexadecimal, characters as text.
pc::Field::Shown shown_as(std::string_view name, bool chars) {
    // Tested first, so a char member shows as text whatever its name ends in.
    if (chars) return pc::Field::Shown::text;
    // Only the end of the name counts: window_seg shows in hexadecimal, window_page in decimal.
    // sb_base has none of the three suffixes, so it is listed by itself.
    for (std::string_view end : {"_seg", "_off", "_port", "sb_base"})
        if (name.size() >= end.size() && name.substr(name.size() - end.size()) == end) return pc::Field::Shown::hex;
    return pc::Field::Shown::decimal;
}

// Publishes one member of s. Element size, signedness and count come from the member's type; count
// and stride are passed only for a member that repeats across an array of structs, and a count of
// 0 means the one derived from the type.
template <class T>
void add(pc::Directory& d, const State& s, const char* name, const T& member, uint16_t count = 0,
         uint16_t stride = 0) {
    using E = std::remove_cvref_t<std::remove_all_extents_t<T>>;
    // All array dimensions are stripped, so a table of 2 by 3 int16_t would publish as 12 / 2 = 6
    // elements. A struct, pointer or floating-point member stops the build here.
    static_assert(std::is_integral_v<E> && sizeof(E) <= 4);
    constexpr bool chars = std::is_same_v<E, char>;
    // The member must lie inside s, since its distance from the start of the record becomes its
    // offset from kStateOff. The address is right only for the record that Program places at that
    // spot in the data segment.
    const auto off = reinterpret_cast<const uint8_t*>(&member) - reinterpret_cast<const uint8_t*>(&s);
    // Whether plain char is signed depends on the platform, so characters are always published as
    // unsigned.
    d.publish({name, {pc::Dos::kDataSeg, uint16_t(kStateOff + off)}, uint8_t(sizeof(E)), std::is_signed_v<E> && !chars,
               uint16_t(count ? count : sizeof(T) / sizeof(E)), stride, shown_as(name, chars)});
}

}  // namespace

// The list is kept by hand: a field added to State stays out of the directory until it gets a line
// here.
void publish_state(pc::Directory& d, const State& s) {
// The member's spelling becomes its published name, so renaming a field renames it in the
// directory, and a changed ending can change how shown_as presents it.
#define TWL_FIELD(member) add(d, s, #member, s.member)
    TWL_FIELD(id);
    TWL_FIELD(manager_signature);
    TWL_FIELD(window_seg);
    TWL_FIELD(page_handle);
    TWL_FIELD(window_page);
    TWL_FIELD(page_count);
    TWL_FIELD(put_mode);
    TWL_FIELD(line_work);
    TWL_FIELD(clip_left);
    TWL_FIELD(clip_right);
    TWL_FIELD(clip_top);
    TWL_FIELD(clip_bottom);
    TWL_FIELD(bmap_flag);
    TWL_FIELD(bmap_seg);
    TWL_FIELD(text_style);
    TWL_FIELD(text_back_colour);
    add(d, s, "font.glyphs", s.font.glyphs);
    add(d, s, "font.widths", s.font.widths);
    add(d, s, "font.height", s.font.height);
    TWL_FIELD(file_byte);
    TWL_FIELD(dump_header);
    TWL_FIELD(bmp_header);
    TWL_FIELD(pcx_header);
    TWL_FIELD(prev_critical_seg);
    TWL_FIELD(prev_critical_off);
    TWL_FIELD(find_record);
    TWL_FIELD(keyboard_installed);
    TWL_FIELD(prev_keyboard_seg);
    TWL_FIELD(prev_keyboard_off);
    TWL_FIELD(saved_lock_flags);
    TWL_FIELD(key_state);
    TWL_FIELD(scan_plain);
    TWL_FIELD(scan_shifted);
    TWL_FIELD(joy_present);
    TWL_FIELD(joy_dead_zone);
    TWL_FIELD(joy_x);
    TWL_FIELD(joy_y);
    TWL_FIELD(joy_centre_x);
    TWL_FIELD(joy_centre_y);
    TWL_FIELD(joy_buttons);
    TWL_FIELD(joy_port_masks);
    TWL_FIELD(mouse_found);
    TWL_FIELD(pointer_shown);
    TWL_FIELD(mouse_x);
    TWL_FIELD(mouse_y);
    TWL_FIELD(mouse_buttons);
    TWL_FIELD(default_pointer);
    TWL_FIELD(pointer_transfer);
    TWL_FIELD(sound_installed);
    TWL_FIELD(sb_base);
    TWL_FIELD(sb_irq);
    TWL_FIELD(sb_dma);
    TWL_FIELD(sb_irq_bit);
    TWL_FIELD(sb_irq_unmask);
    TWL_FIELD(dma_page_port);
    TWL_FIELD(dma_addr_port);
    TWL_FIELD(dma_count_port);
    TWL_FIELD(time_constant);
    TWL_FIELD(voice_count);
    TWL_FIELD(prev_sound_seg);
    TWL_FIELD(prev_sound_off);
    TWL_FIELD(dma_space);
    TWL_FIELD(slot_count);
    TWL_FIELD(first_sound_page);
    TWL_FIELD(sound_end);
    // Taken from the array's type, so the count follows when the number of voices changes.
    constexpr uint16_t kVoices = std::extent_v<decltype(State::voices)>;
    // The address given is that of voice 0, and the stride of sizeof(Voice) leads to the same
    // member of the next voice: voice 2's lies 2 * sizeof(Voice) further on.
    add(d, s, "voices.slot", s.voices[0].slot, kVoices, sizeof(Voice));
    add(d, s, "voices.position", s.voices[0].position, kVoices, sizeof(Voice));
    add(d, s, "voices.loop", s.voices[0].loop, kVoices, sizeof(Voice));
    add(d, s, "voices.volume", s.voices[0].volume, kVoices, sizeof(Voice));
    TWL_FIELD(active_voices);
    TWL_FIELD(sound_paused);
    TWL_FIELD(mix_accumulator);
    TWL_FIELD(next_block);
    TWL_FIELD(volume_table);
    TWL_FIELD(volume_columns);
    TWL_FIELD(edge_tables);
    TWL_FIELD(cosine);
    TWL_FIELD(high_bit);
#undef TWL_FIELD
}

}  // namespace twl
