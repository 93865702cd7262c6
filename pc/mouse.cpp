#include "pc/mouse.h"

#include <algorithm>
#include <utility>

#include "pc/machine.h"

namespace pc {

namespace {

// The driver's own arrow, hot spot at its tip: screen mask, then pointer mask.
constexpr std::array<uint16_t, 32> kArrow = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x00FF, 0x0FFF, 0x1FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7C00, 0x6000, 0x4000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};

constexpr uint8_t kPointerInvert = 0xFF;  // a pointer-mask bit inverts every bit of the pixel
constexpr size_t kMaxQueued = 256;

// Condition bits of the event handler's AX.
enum : uint16_t { kMoved = 1, kLeftDown = 2, kLeftUp = 4, kRightDown = 8, kRightUp = 16 };

}  // namespace

void Mouse::attach(Machine& m) {
    m_ = &m;
    shape_ = kArrow;
    m.add_device(*this);
    if (!cfg_.installed) return;
    m.register_code(kEntry, [this](Regs& r) { service(r); });
    m.register_code(kIrqEntry, [this](Regs&) { interrupt(); });
    m.memory().set_vector(0x33, kEntry);
    m.memory().set_vector(uint8_t(8 + kIrq), kIrqEntry);
}

// ---- Host side ----

namespace {
// Motion beyond this many mickeys at once only holds the pointer at the edge
// of its range, so sums stop there and the driver's sums stay inside `int`.
constexpr int kMaxMotion = 1 << 24;
int saturated(int64_t mickeys) { return int(std::clamp<int64_t>(mickeys, -kMaxMotion, kMaxMotion)); }
}  // namespace

void Mouse::queue(Event e) {
    if (!cfg_.installed) return;
    if (!e.absolute) e.dx = saturated(e.dx), e.dy = saturated(e.dy);
    // Motion that waits is summed rather than queued, so nothing piles up.
    if (!queue_.empty() && !e.absolute && !queue_.back().absolute && queue_.back().buttons == e.buttons) {
        queue_.back().dx = saturated(int64_t(queue_.back().dx) + e.dx);
        queue_.back().dy = saturated(int64_t(queue_.back().dy) + e.dy);
    } else if (queue_.size() < kMaxQueued) {
        queue_.push_back(e);
    } else {
        queue_.back() = e;  // a flood: keep the latest state
    }
    m_->schedule(Nanos{0});
}

void Mouse::move(int dx, int dy) {
    if (dx || dy) queue({false, dx, dy, host_buttons_});
}

void Mouse::move_to(int x, int y) { queue({true, x, y, host_buttons_}); }

void Mouse::press(Button b) {
    host_buttons_ = uint8_t(host_buttons_ | b);
    queue({false, 0, 0, host_buttons_});
}

void Mouse::release(Button b) {
    host_buttons_ = uint8_t(host_buttons_ & ~b);
    queue({false, 0, 0, host_buttons_});
}

void Mouse::release_all() {
    if (host_buttons_ == 0) return;
    host_buttons_ = 0;
    queue({false, 0, 0, 0});
}

void Mouse::run(Nanos) {
    if (queue_.empty() || irq_raised_) return;
    irq_raised_ = true;
    m_->pic().raise(kIrq);
}

// ---- IRQ 4: the driver takes the waiting events ----

void Mouse::interrupt() {
    while (!queue_.empty()) {
        Event e = queue_.front();
        queue_.pop_front();
        apply(e);
    }
    irq_raised_ = false;
    m_->out(0x20, 0x20);
}

void Mouse::apply(const Event& e) {
    const int old_x = x_, old_y = y_;
    if (e.absolute) {
        set_place(e.dx, e.dy);
    } else if (e.dx || e.dy) {
        mickeys_x_ = uint16_t(mickeys_x_ + e.dx);
        mickeys_y_ = uint16_t(mickeys_y_ + e.dy);
        rest_x_ += e.dx * 8;
        rest_y_ += e.dy * 8;
        const int ux = rest_x_ / ratio_x_, uy = rest_y_ / ratio_y_;
        rest_x_ -= ux * ratio_x_;
        rest_y_ -= uy * ratio_y_;
        set_place(x_ + ux, y_ + uy);
    }
    uint16_t conditions = (x_ != old_x || y_ != old_y || (!e.absolute && (e.dx || e.dy))) ? kMoved : 0;
    const uint8_t down = uint8_t(e.buttons & ~buttons_), up = uint8_t(buttons_ & ~e.buttons);
    if (down & kLeft) conditions |= kLeftDown;
    if (up & kLeft) conditions |= kLeftUp;
    if (down & kRight) conditions |= kRightDown;
    if (up & kRight) conditions |= kRightUp;
    buttons_ = e.buttons;
    if (!(conditions & event_mask_)) return;
    // The program's handler: AX conditions, BX buttons, CX/DX place, SI/DI mickeys.
    Regs r;
    r.ax = conditions, r.bx = buttons_, r.cx = uint16_t(x_), r.dx = uint16_t(y_);
    r.si = mickeys_x_, r.di = mickeys_y_;
    ++handler_calls_;
    m_->call(handler_, r);
}

// ---- INT 33h ----

void Mouse::service(Regs& r) {
    switch (r.ax) {
        case 0x0000:  // reset: AX = FFFFh installed, BX = buttons
            reset();
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        case 0x0001:  // show: the pointer appears when the hide count is back at 0
            if (visible_ < 0 && ++visible_ == 0) draw();
            break;
        case 0x0002:  // hide
            if (visible_-- == 0) erase();
            break;
        case 0x0003:  // BX buttons, CX x, DX y
            r.bx = buttons_, r.cx = uint16_t(x_), r.dx = uint16_t(y_);
            break;
        case 0x0004:  // CX x, DX y
            set_place(int16_t(r.cx), int16_t(r.dx));
            break;
        case 0x0007:  // horizontal range CX..DX
        case 0x0008: {  // vertical range CX..DX
            int lo = int16_t(r.cx), hi = int16_t(r.dx);
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 0x0007) min_x_ = lo, max_x_ = hi;
            else min_y_ = lo, max_y_ = hi;
            set_place(x_, y_);
            break;
        }
        case 0x0009: {  // pointer image at ES:DX, hot spot BX (driver units), CX
            const bool shown = drawn_;
            erase();
            for (int i = 0; i < 32; ++i) shape_[i] = m_->memory().read16(r.es, uint16_t(r.dx + 2 * i));
            hot_x_ = int16_t(r.bx), hot_y_ = int16_t(r.cx);
            if (shown) draw();
            break;
        }
        case 0x000C:  // event mask CX, handler ES:DX
            event_mask_ = r.cx;
            handler_ = {r.es, r.dx};
            break;
        case 0x000F:  // mickeys per 8 units: CX horizontal, DX vertical (0 keeps the old one)
            if (r.cx) ratio_x_ = r.cx;
            if (r.dx) ratio_y_ = r.dx;
            break;
        default: break;
    }
}

void Mouse::reset() {
    if (visible_ == 0) erase();
    visible_ = -1;
    min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    x_ = 320, y_ = 100;
    ratio_x_ = 8, ratio_y_ = 16;
    rest_x_ = rest_y_ = 0;
    mickeys_x_ = mickeys_y_ = 0;
    shape_ = kArrow;
    hot_x_ = hot_y_ = 0;
    event_mask_ = 0;
    handler_ = {};
    // The mouse's interrupt is let through the controller from now on.
    m_->out(0x21, uint8_t(m_->in(0x21) & ~(1u << kIrq)));
}

void Mouse::set_place(int x, int y) {
    x = std::clamp(x, min_x_, max_x_);
    y = std::clamp(y, min_y_, max_y_);
    if (x == x_ && y == y_ && (drawn_ || visible_ != 0)) return;
    const bool shown = drawn_;
    erase();
    x_ = x, y_ = y;
    if (shown || visible_ == 0) draw();
}

// ---- The pointer in video memory ----

void Mouse::draw() {
    erase();
    if (visible_ != 0 || m_->bios().mode() != 0x13) return;
    uint8_t* screen = m_->memory().at(kVgaSeg, 0);
    drawn_x_ = x_ / 2 - hot_x_ / 2;
    drawn_y_ = y_ - hot_y_;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col) {
            const int i = row * 16 + col, px = drawn_x_ + col, py = drawn_y_ + row;
            covered_[i] = px >= 0 && px < 320 && py >= 0 && py < 200;
            if (!covered_[i]) continue;
            uint8_t& pixel = screen[py * 320 + px];
            const uint16_t bit = uint16_t(0x8000u >> col);
            under_[i] = pixel;
            uint8_t v = (shape_[row] & bit) ? pixel : 0;
            if (shape_[16 + row] & bit) v ^= kPointerInvert;
            over_[i] = pixel = v;
        }
    drawn_ = true;
}

void Mouse::erase() {
    if (!drawn_) return;
    drawn_ = false;
    if (m_->bios().mode() != 0x13) return;  // a mode set has cleared the screen
    uint8_t* screen = m_->memory().at(kVgaSeg, 0);
    for (int i = 0; i < 256; ++i) {
        if (!covered_[i]) continue;
        uint8_t& pixel = screen[(drawn_y_ + i / 16) * 320 + drawn_x_ + i % 16];
        if (pixel == over_[i]) pixel = under_[i];  // else the program drew there since
    }
}

}  // namespace pc
