// What the machine view costs while open: the whole picture drawn from a
// machine with four layers, a blender map and the palette, each frame it is
// shown; beside memcpy of the picture's bytes (1280 x 800 x 4). Closed, it
// runs no code at all.
#include <benchmark/benchmark.h>

#include <random>

#include "common.h"
#include "host/machine_view_image.h"
#include "pc/machine_view.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("view/memcpy")->Arg(host::kViewWidth * host::kViewHeight * 4);

void BM_view_render(benchmark::State& s) {
    bench::BoundMachine m;
    TWLinitbmap();
    std::mt19937 rng(3);
    for (int layer = 0; layer <= 4; ++layer)
        for (int i = 0; i < 2000; ++i) TWLpset(int16_t(layer), int16_t(rng() % 320), int16_t(rng() % 200), int16_t(rng() % 256));
    const pc::MachineView view(m.machine);
    const host::ViewState state{.pointer_x = 700, .pointer_y = 100};
    for (auto _ : s) benchmark::DoNotOptimize(host::render_view(view, state));
    s.SetBytesProcessed(int64_t(s.iterations()) * host::kViewWidth * host::kViewHeight * 4);
}
BENCHMARK(BM_view_render)->Name("view/render")->Unit(benchmark::kMillisecond);

}  // namespace
