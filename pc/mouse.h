// The mouse driver behind INT 33h, with the mouse on IRQ 4. Positions are in
// the driver's virtual screen of 640 x 200 (two horizontal units per pixel in
// the 320x200 mode); motion arrives from the front end in mickeys and moves
// the pointer by 8 units per `ratio` mickeys. The pointer is drawn into video
// memory in the 320x200 mode from its screen mask (a 0 bit clears the pixel to
// colour 0) and pointer mask (a 1 bit inverts all eight bits of the pixel) and
// taken away again, giving back the pixels it covered
// unless the program has drawn over them since.
//
// Functions: 00h reset, 01h show, 02h hide, 03h position and buttons, 04h set
// position, 07h/08h horizontal/vertical range, 09h pointer image, 0Ch event
// handler, 0Fh mickey ratio.
#pragma once
#include <array>
#include <cstdint>
#include <deque>

#include "pc/device.h"
#include "pc/memory.h"
#include "pc/regs.h"

namespace pc {

class Machine;

struct MouseConfig {
    bool installed = true;  // false: no driver, INT 33h points at an IRET
};

class Mouse : public Device {
public:
    static constexpr FarAddr kEntry{0xC800, 0x0010};     // INT 33h
    static constexpr FarAddr kIrqEntry{0xC800, 0x0020};  // IRQ 4
    static constexpr int kIrq = 4;
    enum Button : uint8_t { kLeft = 1, kRight = 2 };

    explicit Mouse(MouseConfig cfg = {}) : cfg_(cfg) {}
    void attach(Machine& m);
    Nanos next_event() const override { return !queue_.empty() && !irq_raised_ ? Nanos{0} : kNever; }
    // Host events wait: the mouse interrupts.
    void run(Nanos now) override;

    // From the front end: motion in mickeys, a move to a place in the
    // driver's units (an absolute pointing device), buttons down and up.
    void move(int dx, int dy);
    void move_to(int x, int y);
    void press(Button b);
    void release(Button b);
    void release_all();

    bool installed() const { return cfg_.installed; }
    // What the driver holds (for tests and front ends).
    int x() const { return x_; }
    int y() const { return y_; }
    uint8_t buttons() const { return buttons_; }
    bool pointer_visible() const { return visible_ == 0; }
    unsigned handler_calls() const { return handler_calls_; }

private:
    struct Event {
        bool absolute = false;
        int dx = 0, dy = 0;       // mickeys, or the place when absolute
        uint8_t buttons = 0;      // the button state after the event
    };
    void service(Regs& r);   // INT 33h
    void interrupt();        // IRQ 4: every waiting event
    void queue(Event e);
    void reset();
    void apply(const Event& e);
    void clamp();
    void set_place(int x, int y);
    // The pointer on the screen.
    void draw();
    void erase();

    MouseConfig cfg_;
    Machine* m_ = nullptr;
    std::deque<Event> queue_;
    bool irq_raised_ = false;
    uint8_t host_buttons_ = 0;   // as the front end last set them

    int x_ = 320, y_ = 100;
    int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    int ratio_x_ = 8, ratio_y_ = 16;
    int rest_x_ = 0, rest_y_ = 0;       // mickeys x 8 not yet turned into units
    uint16_t mickeys_x_ = 0, mickeys_y_ = 0;
    uint8_t buttons_ = 0;
    int visible_ = -1;                   // shown at 0
    std::array<uint16_t, 32> shape_{};
    int hot_x_ = 0, hot_y_ = 0;          // hot spot: x in driver units, y in pixels
    uint16_t event_mask_ = 0;
    FarAddr handler_{};
    unsigned handler_calls_ = 0;

    // The pointer as drawn: where, what it covered, what it put there.
    bool drawn_ = false;
    int drawn_x_ = 0, drawn_y_ = 0;
    std::array<uint8_t, 256> under_{}, over_{};
    std::array<bool, 256> covered_{};
};

}  // namespace pc
