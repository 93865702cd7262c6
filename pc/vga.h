// VGA: the DAC (256 colours of three 6-bit components) and input status 1,
// whose vertical-retrace bit follows the machine clock at about 70 Hz.
#pragma once
#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/device.h"

namespace pc {

class Machine;

// 449 lines of 31.47 kHz: 70.086 Hz. Bit 3 of 3DAh is set during the
// vertical blanking interval, the last 49 lines of each frame.
inline constexpr Nanos kFramePeriod{14'268'000};
inline constexpr Nanos kRetraceLength{1'557'000};

class Vga : public Device {
public:
    const char* name() const override { return "the VGA"; }
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // DAC as the hardware holds it: 256 x (red, green, blue), 0..63 each.
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    void set_dac(int index, uint8_t r, uint8_t g, uint8_t b);
    void load_default_palette();

    // Start of the vertical retrace of frame k (frame 0 starts at time 0).
    static constexpr Nanos retrace_start(uint64_t k) {
        return Nanos{int64_t(k) * kFramePeriod.count() + (kFramePeriod - kRetraceLength).count()};
    }
    static bool in_retrace(Nanos t) { return t >= retrace_start(frame_number(t)); }
    // Start of the first retrace strictly after `t` (or the end of the current one).
    static Nanos next_edge(Nanos t);
    static uint64_t frame_number(Nanos t) { return uint64_t(t.count() / kFramePeriod.count()); }

    unsigned status_reads() const { return status_reads_; }

    // The retraces the program saw begin (a read of 3DAh with bit 3 set after
    // one with it clear): how many, the time between the last two, and how
    // many retraces began unseen between seen ones.
    struct RetracesSeen {
        uint64_t count = 0;
        uint64_t last_frame = 0;
        Nanos last_time{0};
        Nanos frame_time{0};
        uint64_t missed = 0;
    };
    const RetracesSeen& retraces_seen() const { return seen_; }

private:
    uint8_t read_status();
    uint8_t read_data();
    void write_data(uint8_t v);

    Machine* m_ = nullptr;
    std::array<uint8_t, 768> dac_{};
    uint8_t write_index_ = 0;  // 3C8h
    uint8_t read_index_ = 0;   // 3C7h
    uint8_t component_ = 0;    // 0 red, 1 green, 2 blue: shared by reads and writes
    bool reading_ = false;     // 3C7h state: last index written was the read index
    uint64_t last_status_access_ = ~uint64_t(0);
    Nanos last_status_time_{0};
    uint8_t last_status_ = 0;
    unsigned status_reads_ = 0;
    RetracesSeen seen_;
};

}  // namespace pc
