// Key and mouse-button presses, not only what is held: "was this key pressed
// since I last asked", and a queue of every press and release with its scan
// code, fed by the library's keyboard handler and mouse event handler as they
// run, so a tap shorter than a frame is never lost.
//
//   TWLinstallkeyboard();                    // keys come through the library's handler
//   twl::Presses presses;                    // from now on, for this program
//   for (;;) {
//       if (presses.key_pressed(0x39)) fire();            // Space, however short the tap
//       while (std::optional<twl::Press> p = presses.next())
//           if (p->device == twl::Press::Device::key && p->down && p->code == 0x01) return;  // Esc
//       TWLwait(1);
//   }
//
// Keys are seen while the library's keyboard handler is installed
// (TWLinstallkeyboard), mouse buttons while the library's mouse event handler
// is registered (TWLinit found a mouse driver). TWLkey and the other routines
// behave exactly as without it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace twl {

// One key or mouse button going down or up.
struct Press {
    enum class Device : uint8_t { key, mouse };
    Device device = Device::key;
    // A key: its make code 0..127 (the scan code TWLkey takes). A mouse
    // button: 1 left, 2 right.
    uint8_t code = 0;
    // A key sent after E0: the grey cluster, right Ctrl and Alt, keypad Enter
    // and slash, Print Screen (37h). Pause is 45h extended, pressed only.
    bool extended = false;
    bool down = false;    // pressed; false: released
    bool repeat = false;  // the keyboard's repeat of a key still held (down only)
    bool operator==(const Press&) const = default;
};

class Presses {
public:
    // The queue keeps this many events. When it is full, newer events are
    // dropped (and counted, see dropped()) until next() makes room; the
    // pressed and released flags are kept for every key all the same.
    static constexpr size_t kQueueSize = 64;

    // Watches the program running now until destroyed: inside TWLrun or
    // twl::run, or while a twl::Program is bound. Made with no program
    // running (in main, before twl::run) it is inert and never sees a press.
    Presses();
    ~Presses();
    Presses(const Presses&) = delete;
    Presses& operator=(const Presses&) = delete;

    // Whether the key with make code `scan` (0..127; a grey key counts as its
    // twin, as in TWLkey) went down since the last call for that key, and
    // the same for going up. Repeats of a held key are not presses. False
    // for a code outside 0..127.
    bool key_pressed(int scan);
    bool key_released(int scan);
    // The same for mouse button 1 (left) or 2 (right).
    bool mouse_pressed(int button);
    bool mouse_released(int button);

    // The oldest event not yet taken, or none.
    std::optional<Press> next();
    // Events waiting in the queue.
    size_t waiting() const { return count_; }
    // Events dropped because the queue was full, since the last call; then 0.
    size_t dropped();
    // Forgets every waiting event and every pressed and released flag.
    void clear();

private:
    class Watch;
    void key_byte(uint8_t byte);
    void mouse_event(uint16_t conditions, uint8_t buttons);
    void add(const Press& p);

    std::unique_ptr<Watch> watch_;
    std::array<Press, kQueueSize> queue_{};
    size_t first_ = 0, count_ = 0, dropped_ = 0;
    std::bitset<128> pressed_, released_;
    std::bitset<256> held_;  // make code | 80h when extended
    uint8_t mouse_pressed_ = 0, mouse_released_ = 0;
    bool e0_ = false;       // the last byte was E0
    uint8_t e1_left_ = 0;   // bytes of Pause's E1 sequence still to come
};

}  // namespace twl
