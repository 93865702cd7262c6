#include "pc/soundblaster.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {
// The card plays in the background in chunks (or up to the block's end):
// how often the front end gets what was played. On virtual time 32 bytes;
// on the host's clock about a millisecond's worth, since every chunk is
// that much later to be heard.
constexpr uint32_t kChunk = 32;
constexpr Nanos kHeardChunk{1'000'000};
constexpr size_t kDspLogSize = 65536;
// The longest a new block waits for the last one's interrupt to be taken.
constexpr Nanos kMostHeld{1'000'000'000};
}  // namespace

void SoundBlaster::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(cfg_.base, 16, *this);
    m.add_device(*this);
    mixer_[0x22] = 0xFF;  // master volume: full on both sides
}

uint8_t SoundBlaster::in(uint16_t port) {
    play_due(m_->clock().now());
    switch (port - cfg_.base) {
        case 0x05: return mixer_[mixer_index_];
        case 0x0A:  // read data: the next reply once it is there, else the last one again
            if (data_available()) {
                last_read_ = replies_.front().byte;
                replies_.pop_front();
            }
            return last_read_;
        case 0x0C: return m_->clock().now() < busy_until_ ? 0xFF : 0x7F;
        case 0x0E:  // read status; acknowledges the 8-bit interrupt
            irq_pending_ = false;
            m_->schedule(next_event());
            return data_available() ? 0xFF : 0x7F;
        default: return 0xFF;
    }
}

void SoundBlaster::out(uint16_t port, uint8_t v) {
    play_due(m_->clock().now());
    switch (port - cfg_.base) {
        case 0x04: mixer_index_ = v; break;
        case 0x05: mixer_[mixer_index_] = v; break;
        case 0x06:  // reset: 1 holds the DSP in reset, 0 lets it start again
            if (v & 1) in_reset_ = true;
            else if (in_reset_) {
                in_reset_ = false;
                reset();
            }
            break;
        case 0x0C:
            if (dsp_bytes_.size() == kDspLogSize) dsp_bytes_.erase(dsp_bytes_.begin(), dsp_bytes_.begin() + kDspLogSize / 2);
            dsp_bytes_.push_back(v);
            busy_until_ = m_->clock().now() + kDspBusyTime;
            command(v);
            break;
        default: break;
    }
    m_->schedule(next_event());
}

void SoundBlaster::reset() {
    ++resets_;
    flush_audio();
    replies_.clear();
    args_needed_ = args_got_ = 0;
    playing_ = halted_ = false;
    speaker_ = false;
    irq_pending_ = false;
    reply(0xAA, m_->clock().now() + kDspResetTime);
}

void SoundBlaster::reply(uint8_t byte, Nanos at) { replies_.push_back({byte, at}); }

bool SoundBlaster::data_available() const {
    return !replies_.empty() && replies_.front().ready <= m_->clock().now();
}

void SoundBlaster::command(uint8_t byte) {
    if (args_needed_ > args_got_) {
        args_[size_t(args_got_++)] = byte;
        if (args_got_ < args_needed_) return;
        args_needed_ = 0;
        if (command_ == 0x40) {
            flush_audio();  // the bytes so far were played at the old rate
            time_constant_ = args_[0];
        } else if (command_ == 0x48) {
            block_size_ = uint16_t(args_[0] | args_[1] << 8);
        }
        return;
    }
    const bool v2 = cfg_.version >= 0x0200;
    command_ = byte;
    args_got_ = 0;
    switch (byte) {
        case 0x40: args_needed_ = 1; break;             // set time constant
        case 0x48: if (v2) args_needed_ = 2; break;     // set block size (low, high)
        case 0x1C:                                      // start auto-initialised 8-bit output
            if (!v2) break;
            playing_ = true;
            halted_ = false;
            block_left_ = uint32_t(block_size_) + 1;
            next_sample_ = m_->clock().now() + sample_period();
            break;
        case 0xD0: halt(); break;                       // halt DMA output
        case 0xD4: resume(); break;                     // continue DMA output
        case 0xD1: speaker_ = true; break;              // speaker on
        case 0xD3: speaker_ = false; break;             // speaker off
        case 0xE1:                                      // version: major, then minor
            reply(uint8_t(cfg_.version >> 8), m_->clock().now() + kDspBusyTime);
            reply(uint8_t(cfg_.version), m_->clock().now() + kDspBusyTime);
            break;
        default: break;                                 // not spoken here: ignored
    }
}

void SoundBlaster::halt() {
    if (!playing_ || halted_) return;
    flush_audio();
    halted_ = true;
    halted_left_ = next_sample_ - m_->clock().now();
}

void SoundBlaster::resume() {
    if (!playing_ || !halted_) return;
    halted_ = false;
    next_sample_ = m_->clock().now() + halted_left_;
}

Nanos SoundBlaster::next_event() const {
    if (!playing()) return kNever;
    // Byte by byte while the handler has not yet taken the last interrupt (it
    // refills the buffer), else at the end of the chunk.
    if (irq_pending_) return next_sample_;
    uint32_t done = uint32_t(block_size_) + 1 - block_left_;
    const uint32_t chunk =
        m_->clock().is_virtual() ? kChunk : uint32_t(std::clamp<int64_t>(kHeardChunk / sample_period(), 1, kChunk));
    uint32_t ahead = std::min(block_left_, chunk - done % chunk);
    return next_sample_ + sample_period() * int64_t(ahead - 1);
}

void SoundBlaster::run(Nanos now) { play_due(now); }

void SoundBlaster::play_due(Nanos now) {
    if (!playing()) return;
    const Nanos period = sample_period();
    while (next_sample_ <= now) {
        // On the host's clock the interrupt comes at the next safe point,
        // later than a real one: a new block waits for the handler to take
        // the last one's interrupt and refill the buffer, as it would have
        // in time, so no stale bytes are played; not for ever, though.
        if (irq_pending_ && block_left_ == uint32_t(block_size_) + 1 && !m_->clock().is_virtual() &&
            now - irq_raised_at_ < kMostHeld)
            break;
        uint8_t byte;
        if (m_->dma().read_for_device(cfg_.dma, byte)) {
            if (audio_.empty()) audio_start_ = next_sample_, audio_period_ = period;
            audio_.push_back(speaker_ ? byte : 0x80);
            ++samples_played_;
            if (--block_left_ == 0) {
                block_left_ = uint32_t(block_size_) + 1;
                if (irq_pending_) {
                    ++irqs_lost_;  // the line is still up: no new edge for the controller
                } else {
                    m_->pic().raise(cfg_.irq);
                    ++irqs_raised_;
                    irq_pending_ = true;
                    irq_raised_at_ = next_sample_;
                }
            }
        }
        next_sample_ += period;
    }
    flush_audio();
}

void SoundBlaster::flush_audio() {
    if (audio_.empty()) return;
    if (FrontEnd* fe = m_->front_end())
        fe->audio({audio_.data(), audio_.size(), audio_start_, audio_period_, mixer_[0x22]});
    audio_.clear();
}

}  // namespace pc
