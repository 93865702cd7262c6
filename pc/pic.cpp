#include "pc/pic.h"

#include "pc/machine.h"

namespace pc {

void Pic::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(0x20, 2, *this);
    m.add_device(*this);
}

// 20h: command (20h = non-specific end of interrupt), reads the in-service
// register; 21h: mask register.
uint8_t Pic::in(uint16_t port) { return port == 0x20 ? isr_ : imr_; }

void Pic::out(uint16_t port, uint8_t v) {
    if (port == 0x20) write_command(v);
    else imr_ = v;
    // An EOI or an unmasking can free a waiting request.
    if (irr_) m_->schedule(Nanos{0});
}

void Pic::raise(int irq) {
    irr_ |= uint8_t(1u << irq);
    if (m_) m_->schedule(Nanos{0});
}

int Pic::next_pending() const {
    uint8_t ready = uint8_t(irr_ & ~imr_);
    for (int irq = 0; irq < 8; ++irq) {
        uint8_t bit = uint8_t(1u << irq);
        if (isr_ & bit) return -1;  // same or lower priority waits for its EOI
        if (ready & bit) return irq;
    }
    return -1;
}

void Pic::acknowledge(int irq) {
    uint8_t bit = uint8_t(1u << irq);
    irr_ = uint8_t(irr_ & ~bit);
    isr_ = uint8_t(isr_ | bit);
}

void Pic::write_command(uint8_t v) {
    if ((v & 0xE0) == 0x20) {  // non-specific EOI: clears the highest-priority bit in service
        for (int irq = 0; irq < 8; ++irq)
            if (isr_ & (1u << irq)) {
                isr_ = uint8_t(isr_ & ~(1u << irq));
                break;
            }
        ++eois_;
    } else if ((v & 0xE0) == 0x60) {  // specific EOI for IRQ v & 7
        isr_ = uint8_t(isr_ & ~(1u << (v & 7)));
        ++eois_;
    }
}

}  // namespace pc
