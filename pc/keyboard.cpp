/*
 * Queues scan-code bytes and hands them over one at a time: run() moves one into the output buffer
 * and raises IRQ 1, and the next waits until port 60h is read.
 */
#include "pc/keyboard.h"

#include "pc/machine.h"

namespace pc {

void Keyboard::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(0x60, 2, *this);
    m.add_device(*this);
}

uint8_t Keyboard::in(uint16_t port) {
    if (port == 0x61) return port61_;  // system control port B
    // 60h: output buffer; reading it frees the controller for the next byte.
    full_ = false;
    // While the buffer was full, next_event() gave kNever, so the next safe point must be pulled
    // forward here.
    if (!queue_.empty()) m_->schedule(Nanos{0});
    return output_;
}

void Keyboard::out(uint16_t port, uint8_t v) {
    if (port == 0x61) port61_ = v;
}

void Keyboard::send(uint8_t byte) {
    queue_.push_back(byte);
    if (m_) m_->schedule(Nanos{0});
}

void Keyboard::press(uint8_t scan, bool extended) {
    if (extended) send(0xE0);
    send(scan);
}

void Keyboard::release(uint8_t scan, bool extended) {
    if (extended) send(0xE0);
    // Make code 1Eh goes out as 9Eh.
    send(uint8_t(scan | 0x80));
}

void Keyboard::run(Nanos) {
    if (!has_byte_to_send()) return;
    output_ = queue_.front();
    queue_.pop_front();
    full_ = true;
    m_->pic().raise(1);
}

}  // namespace pc
