#include "host/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace host {

void SdlAudio::open() {
    opened_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint32_t SdlAudio::queued_frames() const {
    return device_ ? SDL_GetQueuedAudioSize(device_) / (2 * sizeof(float)) : 0;
}

void SdlAudio::play(const pc::AudioBlock& block) {
    if (!opened_) open();
    if (device_ == 0 || block.count == 0 || block.period.count() <= 0) return;
    uint32_t queued = queued_frames();
    if (queued == 0) {
        // Starting, or again after the card stopped: begin a whole queue
        // ahead, from silence, so the chunks that follow never run dry.
        resampler_.reset();
        correction_ = 1.0;
        std::vector<float> lead(size_t(kTargetFrames) * 2, 0.0f);
        SDL_QueueAudio(device_, lead.data(), uint32_t(lead.size() * sizeof(float)));
        queued = kTargetFrames;
    } else if (queued > 4 * kTargetFrames) {
        // Far behind (the host stalled): what is queued is stale.
        SDL_ClearQueuedAudio(device_);
        queued = 0;
    }
    // A fuller queue takes input a little faster, an emptier one slower:
    // at most 0.5 % off the nominal step, which nobody hears as pitch.
    const double error = (double(queued) - kTargetFrames) / kTargetFrames;
    correction_ = 0.95 * correction_ + 0.05 * (1.0 + std::clamp(error, -1.0, 1.0) * 0.005);
    const double out_per_in = double(rate_) * 1e-9 * double(block.period.count());
    mono_.clear();
    resampler_.push(block.samples, block.count, correction_ / out_per_in, mono_);
    const float left = master_gain(block.master_volume >> 4), right = master_gain(block.master_volume);
    stereo_.resize(mono_.size() * 2);
    for (size_t i = 0; i < mono_.size(); ++i) stereo_[2 * i] = mono_[i] * left, stereo_[2 * i + 1] = mono_[i] * right;
    SDL_QueueAudio(device_, stereo_.data(), uint32_t(stereo_.size() * sizeof(float)));
}

}  // namespace host
