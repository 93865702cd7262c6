// One sound interrupt (acknowledge, hand-over, end of interrupt, mapping
// saved and restored, every busy voice's slot mapped and 256 samples mixed
// through the volume table, clamping) with 0 to 32 busy voices, beside a
// plain reference loop doing the same table lookups one voice after another
// and memcpy of the 256 bytes each busy voice reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/state.h"
#include "sound/mixer.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("sound/memcpy")->RangeMultiplier(2)->Range(256, 8192);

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
BENCHMARK(BM_sound_interrupt)->Name("sound/interrupt")->ArgName("voices")->Arg(0)->RangeMultiplier(2)->Range(1, 32);

// The mixing alone as a plain loop would do it: for each voice its 256
// samples through its volume's column of the table, then the clamp.
void BM_reference_mix(benchmark::State& s) {
    Playing p(int(s.range(0)));
    const twl::State& st = twl::state();
    std::vector<const uint8_t*> samples;
    std::vector<const int16_t*> columns;
    for (int v = 1; v <= s.range(0); ++v) {
        const twl::Voice& voice = st.voices[v];
        const uint16_t page = uint16_t(st.first_sound_page + 4 * (voice.slot - 1) + voice.position / 16384);
        samples.push_back(p.machine.ems().page(st.page_handle, page) + voice.position % 16384);
        columns.push_back(st.volume_columns[voice.volume & 31]);
    }
    int16_t acc[256];
    uint8_t block[256];
    for (auto _ : s) {
        std::fill(acc, acc + 256, int16_t(0));
        for (size_t v = 0; v < samples.size(); ++v)
            for (int i = 0; i < 256; ++i) acc[i] = int16_t(acc[i] + columns[v][samples[v][i]]);
        for (int i = 0; i < 256; ++i) block[i] = uint8_t(std::clamp(acc[i] + 128, 0, 255));
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_reference_mix)->Name("sound/reference_mix")->ArgName("voices")->RangeMultiplier(2)->Range(1, 32);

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
