// The card's output played through the host's audio device (see
// host/sdl/playout.h): resampled, the master volume applied, and kept a
// little ahead of what is heard in a jitter queue that SDL's audio thread
// takes its frames from. Without a device the sound is dropped; the
// machine and its card go on exactly the same.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/sdl/playout.h"
#include "pc/frontend.h"

namespace host {

class SdlAudio {
public:
    // The default audio device is opened with the first sound played;
    // without one, play() does nothing.
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool active() const { return device_ != 0; }
    int rate() const { return playout_ ? playout_->rate() : 0; }
    void play(const pc::AudioBlock& block);
    // Told often whether the card is playing: when it has stopped, the
    // sound still held in the resampler is played out.
    void card_playing(bool playing);
    // The queue's figures so far (all 0 without a device).
    QueueFigures figures() const;
    // Called on the audio thread with each buffer the device takes
    // (interleaved stereo) and when it took it: what a player hears, for
    // measuring it; an empty one stops it.
    using Tap = std::function<void(const float* frames, size_t count, std::chrono::steady_clock::time_point at)>;
    void set_tap(Tap tap);

    // The device's own buffer, in frames: 5 ms at 48 kHz.
    static constexpr uint32_t kDeviceFrames = 240;

private:
    void open();
    static void pull(void* self, uint8_t* stream, int bytes);

    bool opened_ = false;
    uint32_t device_ = 0;
    std::unique_ptr<Playout> playout_;
    Tap tap_;
};

}  // namespace host
