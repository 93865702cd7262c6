#include "pc/vga.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

void Vga::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(0x3C7, 3, *this);
    m.ports().claim(0x3DA, 1, *this);
}

uint8_t Vga::in(uint16_t port) {
    switch (port) {
        case 0x3DA: return read_status();              // input status 1: bit 3 retrace, bit 0 display off
        case 0x3C9: return read_data();                // DAC data, red, green, blue in turn
        case 0x3C8: return write_index_;               // DAC write index
        default: return uint8_t(reading_ ? 3 : 0);     // 3C7h: DAC state, 3 = reading
    }
}

void Vga::out(uint16_t port, uint8_t v) {
    switch (port) {
        case 0x3C9: write_data(v); break;                                        // DAC data
        case 0x3C8: write_index_ = v, component_ = 0, reading_ = false; break;  // DAC write index
        case 0x3C7: read_index_ = v, component_ = 0, reading_ = true; break;    // DAC read index
        default: break;                                                          // 3DAh is read-only
    }
}

void Vga::set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    dac_[index * 3] = r & 63;
    dac_[index * 3 + 1] = g & 63;
    dac_[index * 3 + 2] = b & 63;
}

uint8_t Vga::read_data() {
    uint8_t v = dac_[read_index_ * 3 + component_];
    if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
    }
    return v;
}

void Vga::write_data(uint8_t v) {
    dac_[write_index_ * 3 + component_] = v & 63;
    if (++component_ == 3) {
        component_ = 0;
        ++write_index_;
    }
}

Nanos Vga::next_edge(Nanos t) {
    uint64_t k = frame_number(t);
    Nanos start = retrace_start(k);
    if (t < start) return start;
    return Nanos{int64_t(k + 1) * kFramePeriod.count()};  // the end of the retrace now running
}

uint8_t Vga::read_status() {
    // A program reading the status back to back without seeing a change is
    // waiting for an edge: let the clock go straight (or sleep) to it.
    constexpr Nanos kTightPoll{50'000};  // 50 µs between two reads of one loop
    uint64_t access = m_->bus_accesses();
    Nanos now = m_->clock().now();
    bool polling = access == last_status_access_ + 1 && now - last_status_time_ < kTightPoll;
    if (polling && ((last_status_ & 8) != 0) == in_retrace(now)) {
        // Not past a device's next event, though: the sound card's interrupt
        // comes in at its time, and the loop then goes on waiting.
        const Nanos edge = next_edge(now);
        now = std::min(edge, std::max(now, m_->next_device_event()));
        m_->clock().wait_until(now);
        // The read happens at the edge, however long the front end then
        // takes to show the frame.
        if (now == edge) m_->present_due_frames();
    }
    // On the host's clock a sleep can overshoot (a browser's coarse timers,
    // a busy host): a read that would see no change though an edge passed
    // since the last one happens at that edge, so that a loop waiting for
    // the retrace never misses one.
    if (!m_->clock().is_virtual() && status_reads_) {
        const Nanos first = next_edge(last_status_time_), actual = m_->clock().now();
        if (first <= actual && in_retrace(actual) == ((last_status_ & 8) != 0)) {
            now = first;
            m_->present_due_frames();
        }
    }
    uint8_t v = in_retrace(now) ? 0x09 : 0x00;
    if (v & ~last_status_ & 8) {
        const uint64_t frame = frame_number(now);
        if (seen_.count) {
            seen_.frame_time = now - seen_.last_time;
            if (frame > seen_.last_frame + 1) seen_.missed += frame - seen_.last_frame - 1;
        }
        ++seen_.count;
        seen_.last_frame = frame;
        seen_.last_time = now;
    }
    last_status_access_ = access;
    last_status_time_ = now;
    last_status_ = v;
    ++status_reads_;
    return v;
}

// The standard VGA power-on colours: 16 CGA colours, a 16-step grey ramp, then
// a 24-hue ring at three saturations and three intensities, and 8 black.
void Vga::load_default_palette() {
    static constexpr uint8_t cga[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static constexpr uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Per intensity, three saturations of five component steps from low to high.
    static constexpr uint8_t steps[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    int i = 0;
    for (auto& c : cga) set_dac(i++, c[0], c[1], c[2]);
    for (uint8_t g : grey) set_dac(i++, g, g, g);
    for (auto& intensity : steps)
        for (auto& s : intensity) {
            const uint8_t lo = s[0], hi = s[4];
            // Blue to magenta to red to yellow to green to cyan and back to blue.
            for (int h = 0; h < 24; ++h) {
                int seg = h / 4, k = h % 4;
                uint8_t up = s[k], down = s[4 - k];
                uint8_t r = 0, g = 0, b = 0;
                switch (seg) {
                    case 0: r = up, g = lo, b = hi; break;
                    case 1: r = hi, g = lo, b = down; break;
                    case 2: r = hi, g = up, b = lo; break;
                    case 3: r = down, g = hi, b = lo; break;
                    case 4: r = lo, g = hi, b = up; break;
                    case 5: r = lo, g = down, b = hi; break;
                }
                set_dac(i++, r, g, b);
            }
        }
    while (i < 256) set_dac(i++, 0, 0, 0);
}

}  // namespace pc
