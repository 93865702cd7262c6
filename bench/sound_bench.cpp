// One sound interrupt (acknowledge, hand-over, end of interrupt, mapping
// saved and restored, every busy voice's slot mapped and 256 samples mixed
// through the volume table, clamping) with 32 busy voices and with none,
// beside memcpy of the 256-byte block and of the 8 KiB the 32 voices read.
#include <benchmark/benchmark.h>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/state.h"
#include "sound/mixer.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("sound/memcpy")->Arg(256)->Arg(8192);

// A machine with 8 sound slots, the card installed and `voices` looping.
struct Playing {
    pc::Machine machine;
    twl::Program program{machine};
    explicit Playing(int voices) {
        TWLinit(0, 8);
        TWLinstallsound(32, 0x220, 7, 1);
        for (int16_t v = 1; v <= voices; ++v) {
            TWLsetvoicevol(v, int16_t(v - 1));
            TWLplaysound(int16_t(1 + v % 8), v, 1);
        }
    }
};

void BM_sound_interrupt(benchmark::State& s) {
    Playing p(int(s.range(0)));
    for (auto _ : s) twl::sound_interrupt();
    s.SetItemsProcessed(int64_t(s.iterations()));
}
BENCHMARK(BM_sound_interrupt)->Name("sound/interrupt")->ArgName("voices")->Arg(32)->Arg(0);

void BM_mix_voice(benchmark::State& s) {
    Playing p(0);
    int16_t acc[256] = {};
    uint8_t samples[256];
    for (int i = 0; i < 256; ++i) samples[i] = uint8_t(i * 7);
    for (auto _ : s) {
        twl::mix_voice(acc, samples, twl::state().volume_columns[20]);
        benchmark::DoNotOptimize(acc);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 256);
}
BENCHMARK(BM_mix_voice)->Name("sound/mix_one_voice");

}  // namespace
