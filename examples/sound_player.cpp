// sound_player: four WAV files on five voices, with volumes, a loop, a stop,
// a pause and a resume, and the state of every voice on the screen.
//
//   sound_player                                   in a window
//   sound_player --headless --audio out.wav
//
// The WAV files are its data files: `data` beside the program in a build
// folder, share/NAME/data when installed (tarnwell_game_data in
// CMakeLists.txt). The card's settings come from BLASTER, as a DOS game
// would take them. Exit status 3: no sound card; 4: the WAV files could not
// be loaded; 5: too little memory (the window keeps the message until a key).
#include <cstdio>

#include <tarnwell/run.hpp>
#include <tarnwell/tarnwell.hpp>

namespace {

enum Slot : int16_t { kTick = 1, kDrum, kBell, kTone };
const char* const kNames[] = {"", "TICK.WAV", "DRUM.WAV", "BELL.WAV", "TONE.WAV"};
constexpr int16_t kVoices = 5;
constexpr int kNoCard = 3, kNoFiles = 4, kNoMemory = 5;

// One line per voice: its number, busy or idle, and what it plays.
void show(const char* what, const int16_t playing[kVoices + 1], const int16_t volume[kVoices + 1]) {
    TWLboxf(0, 0, 0, 319, 199, 0);
    TWLprint(0, "Tarnwell sound player", 76, 10, 15);
    TWLprint(0, what, 10, 36, 14);
    for (int16_t v = 1; v <= kVoices; ++v) {
        char line[48];
        bool busy = TWLvoicebusy(v) != 0;
        std::snprintf(line, sizeof line, "voice %d  %-8s  %-4s vol %2d", v, busy ? kNames[playing[v]] : "-", busy ? "busy" : "idle",
                      volume[v]);
        TWLprint(0, line, 10, int16_t(60 + 14 * v), busy ? 10 : 8);
        TWLboxf(0, 250, int16_t(60 + 14 * v), int16_t(250 + 2 * volume[v]), int16_t(66 + 14 * v), busy ? 2 : 8);
    }
}

int player() {
    if (TWLinit(0, 4) != 0) {
        TWLclose();
        return kNoMemory;
    }
    TWLinitvga();
    int16_t result = twl::TWLinstallsound(kVoices, -1, -1, -1);  // base, IRQ and DMA from BLASTER
    if (result != 0) {
        char line[40];
        std::snprintf(line, sizeof line, "no sound card (code %d)", result);
        TWLprint(0, line, 10, 10, 12);
        TWLwait(70);
        TWLclose();
        return kNoCard;
    }
    TWLsetfrequency(11025);
    for (int16_t s = kTick; s <= kTone; ++s)
        if (TWLloadsound(s, kNames[s]) != 0) {
            std::fprintf(stderr, "sound_player: cannot load %s from drive C: (--data names its folder)\n", kNames[s]);
            TWLprint(0, "cannot load the WAV files", 10, 10, 12);
            TWLwait(70);
            TWLclose();
            return kNoFiles;
        }

    int16_t playing[kVoices + 1] = {}, volume[kVoices + 1] = {0, 31, 31, 31, 31, 31};
    auto play = [&](int16_t slot, int16_t voice, int16_t vol, int16_t loop) {
        TWLsetvoicevol(voice, vol);
        volume[voice] = vol;
        playing[voice] = slot;
        TWLplaysound(slot, voice, loop);
    };
    // What happens at which frame (70 a second).
    struct Step {
        int frame;
        const char* what;
        void (*act)(decltype(play)&);
    };
    static const Step steps[] = {
        {0, "a tick in a loop, at volume 20", [](auto& p) { p(kTick, 1, 20, 1); }},
        {35, "a drum", [](auto& p) { p(kDrum, 2, 31, 0); }},
        {70, "a bell over the drum", [](auto& p) { p(kBell, 3, 31, 0), p(kDrum, 2, 31, 0); }},
        {105, "the drum again", [](auto& p) { p(kDrum, 2, 31, 0); }},
        {140, "a quiet 440 Hz tone under it all", [](auto& p) { p(kTone, 4, 10, 0), p(kDrum, 2, 31, 0); }},
        {210, "a second bell at half volume", [](auto& p) { p(kBell, 5, 16, 0); }},
        {280, "pause: one second of silence", [](auto&) { TWLpausesound(); }},
        {350, "resume: everything goes on", [](auto&) { TWLresumesound(); }},
        {420, "the tick at full volume", [](auto& p) { TWLsetvoicevol(1, 31), p(kTick, 1, 31, 1), p(kBell, 3, 31, 0); }},
        {490, "stop the tick", [](auto&) { TWLstopvoice(1); }},
    };
    int frame = 0;
    for (const Step& step : steps) {
        if (step.frame > frame) TWLwait(uint16_t(step.frame - frame));  // TWLwait(0) waits 65,536
        frame = step.frame;
        step.act(play);
        show(step.what, playing, volume);
    }
    // Until every voice has ended, then a moment of quiet.
    for (int v = 1; v <= kVoices; ++v)
        while (TWLvoicebusy(int16_t(v))) {
            TWLwait(7);
            show("the last sounds end", playing, volume);
        }
    show("done", playing, volume);
    TWLwait(35);
    TWLclose();
    TWLinittext();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return twl::run(player, "Tarnwell sound player", argc, argv,
                    {.data_files = {"TICK.WAV", "DRUM.WAV", "BELL.WAV", "TONE.WAV"}});
}
