// The card's output played through the host's audio device: resampled to the
// device's rate, the mixer's master volume applied per side, and kept 512 to
// 1,024 device samples ahead of what is heard. The step of the resampler
// follows the queue, so the card's clock and the device's never drift apart;
// when the card stops (paused, removed) the queue runs dry and the device
// plays silence.
#pragma once
#include <cstdint>
#include <vector>

#include "host/resampler.h"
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
    int rate() const { return rate_; }
    void play(const pc::AudioBlock& block);
    // Device frames queued and not yet played.
    uint32_t queued_frames() const;

    // Latency kept in the queue, in device frames, on top of the device's
    // own buffer of kDeviceFrames.
    static constexpr uint32_t kDeviceFrames = 240;  // 5 ms at 48 kHz
    static constexpr uint32_t kTargetFrames = 768;

private:
    void open();

    bool opened_ = false;
    uint32_t device_ = 0;
    int rate_ = 48000;
    Resampler resampler_;
    std::vector<float> mono_, stereo_;
    double correction_ = 1.0;
};

}  // namespace host
