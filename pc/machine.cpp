#include "pc/machine.h"

#include <algorithm>

#include "pc/rom_font.h"

namespace pc {

namespace {
// How often, in machine time, the front end is asked for input.
constexpr Nanos kPumpInterval{1'000'000};  // 1 ms
}  // namespace

Machine::Machine(MachineConfig cfg)
    : cfg_(std::move(cfg)),
      clock_(cfg_.virtual_time),
      cpu_(cfg_.cpu),
      keyboard_(cfg_.keyboard),
      ems_(cfg_.ems),
      dos_(cfg_.dos),
      disk_(cfg_.disk),
      mouse_(cfg_.mouse),
      gameport_(cfg_.gameport),
      sound_blaster_(cfg_.sound) {
    for (int n = 0; n < 256; ++n) memory_.set_vector(uint8_t(n), kIretStub);
    pic_.attach(*this);
    vga_.attach(*this);
    keyboard_.attach(*this);
    bios_.attach(*this);
    ems_.attach(*this);
    dos_.attach(*this);
    disk_.attach(*this);
    mouse_.attach(*this);
    gameport_.attach(*this);
    // Sound.
    dma_.attach(*this);
    if (cfg_.sound.present) sound_blaster_.attach(*this);
}

bool Machine::call(FarAddr at, Regs& r) {
    auto it = code_.find(at.packed());
    if (it == code_.end()) return false;
    it->second(r);
    return true;
}

void Machine::interrupt(uint8_t n, Regs& r) {
    // The flag comes back however the handler ends, a PowerOff thrown from
    // one of its safe points included.
    struct Restore {
        bool& flag;
        const bool saved;
        ~Restore() { flag = saved; }
    } restore{if_, if_};
    if_ = false;
    call(memory_.vector(n), r);
}

void Machine::idle() {
    Nanos now = clock_.now();
    // Until the next input pump, or sooner the next retrace or device event.
    Nanos until = now + kPumpInterval;
    auto sooner = [&](Nanos t) {
        if (t > now && t < until) until = t;
    };
    sooner(next_frame_time_);
    for (const Device* d : devices_) sooner(d->next_event());
    clock_.wait_until(until);
    bus_access();
}

Frame Machine::current_frame() {
    Frame f;
    f.number = next_frame_;
    f.time = clock_.now();
    f.text_mode = bios_.mode() != 0x13;
    f.pixels = memory_.at(kVgaSeg, 0);
    f.dac = vga_.dac().data();
    f.text = memory_.at(kTextSeg, 0);
    f.font = kRomFont8x8[0];
    f.cursor_col = memory_.read8(kBiosDataSeg, kBdaCursor);
    f.cursor_row = memory_.read8(kBiosDataSeg, kBdaCursor + 1);
    return f;
}

void Machine::present_due_frames() {
    Nanos now = clock_.now();
    // One frame per retrace passed: a clock jump over three gives three calls with consecutive
    // numbers, all showing memory as it is now.
    while (now >= next_frame_time_) {
        if (front_end_) front_end_->present(current_frame());
        ++frames_presented_;
        next_frame_time_ = Vga::retrace_start(++next_frame_);
    }
}

void Machine::safe_point() {
    if (in_safe_point_) return;
    in_safe_point_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{in_safe_point_};

    if (powered_off_) throw PowerOff();
    Nanos now = clock_.now();
    bool new_frame = now >= next_frame_time_;
    if (new_frame) present_due_frames();
    // Input due by the front end's own clock is taken before the devices
    // run: a key released just before its repeat falls due stops it.
    if (new_frame || now >= next_pump_ || (front_end_ && now >= front_end_->next_input())) {
        next_pump_ = now + kPumpInterval;
        bios_.update_ticks();
        if (front_end_) front_end_->pump(*this);
        if (powered_off_) throw PowerOff();
    }
    for (Device* d : devices_)
        if (d->next_event() <= now) d->run(now);
    if (if_ && pic_.requested()) deliver_interrupts();
    next_safe_point_ = earliest_event();
}

Nanos Machine::earliest_event() const { return std::min({next_frame_time_, next_pump_, next_device_event()}); }

Nanos Machine::next_device_event() const {
    Nanos t = kNever;
    for (const Device* d : devices_) t = std::min(t, d->next_event());
    return t;
}

void Machine::deliver_interrupts() {
    if (!if_) return;
    for (int irq = pic_.next_pending(); irq >= 0; irq = pic_.next_pending()) {
        pic_.acknowledge(irq);
        Regs r;
        interrupt(uint8_t(8 + irq), r);
    }
}

}  // namespace pc
