/*
 * Collects what the machine view shows by looking up fields by name. The screen is listed even
 * when page_handle is not published; everything else then keeps its defaults. A missing field
 * reads as 0, so a missing count simply gives an empty list.
 */
#include "host/view_objects.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint16_t kPagesPerBlock = 4;

}  // namespace

ViewObjects read_objects(const pc::MachineView& view) {
    ViewObjects o;
    o.layers.push_back({0, view.screen()});
    auto get = [&view](const char* name, uint32_t index = 0) { return view.field(name, index).value_or(0); };
    o.published = view.directory().find("page_handle") != nullptr;
    if (!o.published) return o;

    const uint16_t handle = uint16_t(get("page_handle"));
    const int page_count = get("page_count");
    const int first_sound_page = get("first_sound_page");
    // The signed cast makes a value of 0x8000 or more negative, which yields no layers. With
    // first_sound_page 12 the count is 3, but a page_count of 10 stops the loop after layer 2,
    // since layer 3 needs 12 pages.
    const int layer_count = int16_t(first_sound_page) / kPagesPerBlock;
    for (int n = 1; n <= layer_count && kPagesPerBlock * n <= page_count; ++n)
        if (const uint8_t* p = view.ems_pages(handle, uint16_t(kPagesPerBlock * (n - 1)), kPagesPerBlock))
            o.layers.push_back({n, p});

    o.clip_left = get("clip_left");
    o.clip_right = get("clip_right");
    o.clip_top = get("clip_top");
    o.clip_bottom = get("clip_bottom");

    if (get("bmap_flag") == 1) o.blender_map = view.run({uint16_t(get("bmap_seg")), 0}, 0x10000);

    o.sound_installed = get("sound_installed") == 1;
    o.sound_paused = get("sound_paused") != 0;
    o.active_voices = get("active_voices");
    const int slot_count = page_count ? get("slot_count") : 0;
    auto slot_end = [&](int slot) { return get("sound_end", uint32_t(slot)); };
    for (int n = 1; n <= slot_count; ++n) {
        ViewSlot s{n, view.ems_pages(handle, uint16_t(first_sound_page + kPagesPerBlock * (n - 1)), kPagesPerBlock)};
        // The field holds the last byte's index, so 999 means 1000 bytes and -1 means none. A slot
        // without mapped pages keeps length 0 but is still listed, so slot n stays at index n - 1.
        if (s.samples) s.length = std::clamp(slot_end(n) + 1, 0, 0x10000);
        o.slots.push_back(s);
    }
    const int voice_count = std::min(get("voice_count"), 32);
    for (int n = 1; n <= voice_count; ++n) {
        ViewVoice v{n, get("voices.slot", n), get("voices.position", n)};
        // Slot 0 is an idle voice, so the end is looked up only for slots 1 to 255.
        v.end = v.slot >= 1 && v.slot <= 255 ? slot_end(v.slot) : 0;
        v.loop = get("voices.loop", n) != 0;
        v.volume = get("voices.volume", n);
        o.voices.push_back(v);
    }
    o.keyboard_installed = get("keyboard_installed") == 1;
    for (uint32_t scan = 0; o.keyboard_installed && scan < 128; ++scan)
        if (get("key_state", scan)) o.keys_held.push_back(int(scan));
    return o;
}

}  // namespace host
