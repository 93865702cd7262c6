// One virtual PC: a 386 with VGA, expanded memory and DOS, owning every device
// by value. The program runs on the caller's thread; hardware interrupts are
// delivered at safe points (port accesses, service calls, idle()) while the
// interrupt flag is set.
//
// What has ports or events of its own has one shape, pc::Device
// (pc/device.h): the PIC, the VGA, the keyboard controller, the DMA
// controller, the sound card, the game port and the mouse (whose driver
// delivers its motion as events) are each built from their settings in
// MachineConfig (where they have any), attached once (claiming their ports,
// joining the safe points), and tell the machine when their next own event
// is due. A safe
// point runs only when the clock reaches the earliest of those events, the
// next retrace or the next input pump, so a port access with nothing due
// costs a compare. The rest is not a Device: memory, the processor model,
// the BIOS, DOS with its disk and the expanded-memory manager are reached
// through service calls and memory, and have neither.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/device.h"
#include "pc/directory.h"
#include "pc/disk.h"
#include "pc/dma.h"
#include "pc/dos.h"
#include "pc/ems.h"
#include "pc/frontend.h"
#include "pc/gameport.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "pc/regs.h"
#include "pc/soundblaster.h"
#include "pc/vga.h"

namespace pc {

struct MachineConfig {
    CpuModel cpu = CpuModel::i386;
    EmsConfig ems;
    DosConfig dos;
    DiskConfig disk;
    // Input devices: the keyboard's repeat, the mouse driver and the game port.
    KeyboardConfig keyboard;
    MouseConfig mouse;
    GamePortConfig gameport;
    // Sound: the card (its base port, IRQ, DMA channel, DSP version, or none).
    SoundBlasterConfig sound;
    bool virtual_time = true;
};

// Thrown from a safe point once the machine has been switched off (the user
// closed the window); the program's main catches it and ends.
struct PowerOff : std::runtime_error {
    PowerOff() : std::runtime_error("machine switched off") {}
};

class Machine {
public:
    using Code = std::function<void(Regs&)>;
    static constexpr FarAddr kIretStub{0xF000, 0xFF53};

    explicit Machine(MachineConfig cfg = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return cfg_; }
    Memory& memory() { return memory_; }
    Ports& ports() { return ports_; }
    Clock& clock() { return clock_; }
    Cpu& cpu() { return cpu_; }
    Pic& pic() { return pic_; }
    Ems& ems() { return ems_; }
    Dos& dos() { return dos_; }
    Disk& disk() { return disk_; }
    Bios& bios() { return bios_; }
    Vga& vga() { return vga_; }
    Keyboard& keyboard() { return keyboard_; }
    // Input devices.
    Mouse& mouse() { return mouse_; }
    GamePort& gameport() { return gameport_; }
    // Sound: the DMA controller and the sound card.
    Dma& dma() { return dma_; }
    SoundBlaster& sound_blaster() { return sound_blaster_; }
    // Read-only access for views of the machine (pc/machine_view.h).
    const Memory& memory() const { return memory_; }
    const Clock& clock() const { return clock_; }
    const Ems& ems() const { return ems_; }
    const Vga& vga() const { return vga_; }
    const Bios& bios() const { return bios_; }
    const Mouse& mouse() const { return mouse_; }
    const SoundBlaster& sound_blaster() const { return sound_blaster_; }
    // What the running program published about its memory.
    Directory& directory() { return directory_; }
    const Directory& directory() const { return directory_; }

    // Port I/O: one bus access each.
    uint8_t in(uint16_t port) {
        bus_access();
        return ports_.in(port);
    }
    void out(uint16_t port, uint8_t v) {
        bus_access();
        ports_.out(port, v);
    }
    uint64_t bus_accesses() const { return bus_accesses_; }

    // Every INT service costs a bus access and is a safe point.
    void service_call() { bus_access(); }
    // A program waiting for something: lets time pass and interrupts in.
    void idle();

    // Joins a device to the safe points: it is run once the clock reaches its
    // next_event().
    void add_device(Device& d) {
        devices_.push_back(&d);
        schedule(Nanos{0});
    }
    // A device's next event moved to `t` (or earlier): the next safe point
    // comes no later than that.
    void schedule(Nanos t) {
        if (t < next_safe_point_) next_safe_point_ = t;
    }
    // The earliest of the devices' next events (kNever when none waits).
    Nanos next_device_event() const;

    // CLI / STI / PUSHF's IF bit.
    void cli() { if_ = false; }
    void sti() { if_ = true; safe_point(); }
    bool interrupts_enabled() const { return if_; }

    // Code at far addresses: handlers the BIOS, DOS, drivers or the program
    // put behind interrupt vectors or hand to drivers.
    void register_code(FarAddr at, Code code) { code_[at.packed()] = std::move(code); }
    // Far call; false when nothing is registered there (a bare IRET/RETF).
    bool call(FarAddr at, Regs& r);
    // INT n through the vector table, with interrupts disabled inside.
    void interrupt(uint8_t n, Regs& r);

    void set_front_end(FrontEnd* fe) { front_end_ = fe; }
    FrontEnd* front_end() const { return front_end_; }
    // Hands every retrace start passed since the last one to the front end.
    void present_due_frames();
    uint64_t frames_presented() const { return frames_presented_; }
    Frame current_frame();

    void power_off() {
        powered_off_ = true;
        schedule(Nanos{0});
    }
    bool powered_off() const { return powered_off_; }

private:
    void bus_access() {
        ++bus_accesses_;
        if (clock_.charge(kBusCost) >= next_safe_point_) safe_point();
    }
    void safe_point();
    // The earliest of the next retrace, the next input pump and every
    // device's next event.
    Nanos earliest_event() const;
    void deliver_interrupts();

    MachineConfig cfg_;
    Clock clock_;
    Memory memory_;
    Ports ports_;
    Cpu cpu_;
    Pic pic_;
    Vga vga_;
    Keyboard keyboard_;
    Bios bios_;
    Ems ems_;
    Dos dos_;
    Disk disk_;
    // Input devices.
    Mouse mouse_;
    GamePort gameport_;
    // Sound.
    Dma dma_;
    SoundBlaster sound_blaster_;

    Directory directory_;
    std::vector<Device*> devices_;
    std::unordered_map<uint32_t, Code> code_;
    FrontEnd* front_end_ = nullptr;
    bool if_ = true;
    bool in_safe_point_ = false;
    bool powered_off_ = false;
    uint64_t bus_accesses_ = 0;
    uint64_t frames_presented_ = 0;
    uint64_t next_frame_ = 0;      // number of the next retrace to present
    Nanos next_frame_time_ = Vga::retrace_start(0);  // when it starts
    Nanos next_pump_{0};
    Nanos next_safe_point_{0};
};

}  // namespace pc
