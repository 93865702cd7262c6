/*
 * Carries sound blocks from the machine to SDL's audio thread, which calls pull() for each buffer.
 * Both sides meet in one Playout; the machine's side works on it under the device lock, which SDL
 * also holds during the callback. The first block opens the device, and if that fails device_
 * stays 0 and blocks are dropped.
 */
#include "host/sdl/audio.h"

#include <SDL.h>

#include <cstdio>

namespace host {

namespace {
// Holds SDL's audio thread off the queue while the machine's side works on it.
struct Locked {
    uint32_t device;
    explicit Locked(uint32_t d) : device(d) { SDL_LockAudioDevice(device); }
    ~Locked() { SDL_UnlockAudioDevice(device); }
};
}  // namespace

void SdlAudio::open() {
    // Set before anything can fail, so that a missing device is tried once and not again with each
    // block.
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
    want.callback = pull;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::fprintf(stderr, "no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // SDL opens a device paused, so pull() cannot run before the playout exists. The rate granted
    // may differ from 48000.
    playout_ = std::make_unique<Playout>(have.freq, have.samples ? have.samples : kDeviceFrames);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
    if (device_ == 0) return;
    // Closing ends the callbacks before the members they use are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::pull(void* self, uint8_t* stream, int bytes) {
    SdlAudio& audio = *static_cast<SdlAudio*>(self);
    const auto now = std::chrono::steady_clock::now();
    float* frames = reinterpret_cast<float*>(stream);
    // Two floats a frame: 1920 bytes are 240 frames.
    const size_t count = size_t(bytes) / (2 * sizeof(float));
    audio.playout_->pull(frames, count, std::chrono::duration<double>(now.time_since_epoch()).count());
    if (audio.tap_) audio.tap_(frames, count, now);
}

void SdlAudio::play(const pc::AudioBlock& block) {
    if (!opened_) open();
    if (device_ == 0) return;
    Locked lock(device_);
    playout_->play(block);
}

void SdlAudio::card_playing(bool playing) {
    // device_ is tested first because playout_ is null without a device. pull() does not change
    // streaming(), so this test needs no lock.
    if (device_ == 0 || playing || !playout_->streaming()) return;
    Locked lock(device_);
    playout_->card_stopped();
}

void SdlAudio::set_tap(Tap tap) {
    if (device_ == 0) {
        tap_ = std::move(tap);
        return;
    }
    Locked lock(device_);
    tap_ = std::move(tap);
}

QueueFigures SdlAudio::figures() const {
    if (device_ == 0) return {};
    Locked lock(device_);
    QueueFigures f = playout_->queue().figures();
    f.device_rate = playout_->measured_rate();
    return f;
}

}  // namespace host
