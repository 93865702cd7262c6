#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

void Keyboard::attach(Machine& m) {
    m_ = &m;
    // 60h: output buffer; reading it frees the controller for the next byte.
    m.ports().attach(0x60, 1, [this](uint16_t) { full_ = false; return output_; }, nullptr);
    // 61h: system control port B.
    m.ports().attach(0x61, 1, [this](uint16_t) { return port61_; },
                     [this](uint16_t, uint8_t v) { port61_ = v; });
}

void Keyboard::press(uint8_t scan, bool extended) {
    if (extended) send(0xE0);
    send(scan);
}

void Keyboard::release(uint8_t scan, bool extended) {
    if (extended) send(0xE0);
    send(uint8_t(scan | 0x80));
}

void Keyboard::service() {
    if (!has_byte_to_send()) return;
    output_ = queue_.front();
    queue_.pop_front();
    full_ = true;
    m_->pic().raise(1);
}

}  // namespace pc
