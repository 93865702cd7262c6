// Master 8259 interrupt controller: IRQ 0-7 on vectors 08h-0Fh.
#pragma once
#include <cstdint>

#include "pc/device.h"

namespace pc {

class Machine;

class Pic : public Device {
public:
    const char* name() const override { return "the interrupt controller"; }
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // A device requests `irq`; it is taken at the next safe point with
    // interrupts enabled, once unmasked and not blocked by one in service.
    void raise(int irq);
    // Highest-priority request that is unmasked and not blocked by one in
    // service, or -1.
    int next_pending() const;
    // The processor took `irq`: it moves from requested to in service.
    void acknowledge(int irq);

    uint8_t mask() const { return imr_; }
    uint8_t in_service() const { return isr_; }
    uint8_t requested() const { return irr_; }
    unsigned eoi_count() const { return eois_; }

private:
    void write_command(uint8_t v);

    Machine* m_ = nullptr;
    uint8_t imr_ = 0xB8;  // 21h mask as a BIOS leaves it: IRQ 3, 4, 5 and 7 masked
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    unsigned eois_ = 0;
};

}  // namespace pc
