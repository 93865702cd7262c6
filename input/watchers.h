// What watches the library's input handlers as they run: the keyboard
// interrupt handler hands on each byte it read from port 60h, the mouse
// event handler each change of the buttons. For additions above the routines
// (the toolkit's presses); what the routines themselves do is unchanged.
#pragma once
#include <cstdint>

namespace twl {

class Program;

class InputWatcher {
public:
    // Watches the program running now, from here until destroyed.
    InputWatcher();
    virtual ~InputWatcher();
    InputWatcher(const InputWatcher&) = delete;
    InputWatcher& operator=(const InputWatcher&) = delete;

    // At interrupt time, in the order the handlers ran.
    virtual void key_byte(uint8_t byte) = 0;
    // The driver's event conditions (bits 1 left down, 2 left up, 3 right
    // down, 4 right up) and the buttons held after it (1 left, 2 right).
    virtual void mouse_event(uint16_t conditions, uint8_t buttons) = 0;

private:
    friend void watch_key_byte(uint8_t);
    friend void watch_mouse_event(uint16_t, uint8_t);
    const Program* program_;
};

// Called by the handlers: tells every watcher of the program running now.
void watch_key_byte(uint8_t byte);
void watch_mouse_event(uint16_t conditions, uint8_t buttons);

}  // namespace twl
