// Drawing primitives, in calls per second, beside memcpy of a whole layer's
// 64,000 pixels and memset/memmove runs the size of what each primitive
// writes, all in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "common.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("BM_draw_memcpy_64000")->Arg(64000);

// 100 rows of 100 bytes, 320 apart: what TWLboxf 100x100 writes.
void BM_draw_memset_100_rows_of_100(benchmark::State& s) {
    std::vector<uint8_t> layer(65536);
    for (auto _ : s) {
        for (int y = 0; y < 100; ++y) std::memset(layer.data() + y * 320 + 50, 7, 100);
        benchmark::DoNotOptimize(layer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_memset_100_rows_of_100);

// The overlapping move of TWLscroll by one row.
void BM_draw_memmove_63680(benchmark::State& s) {
    std::vector<uint8_t> layer(65536, 3);
    for (auto _ : s) {
        std::memmove(layer.data() + 320, layer.data(), 63680);
        benchmark::DoNotOptimize(layer.data());
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations() * 63680));
}
BENCHMARK(BM_draw_memmove_63680);

// Calls of one drawing routine on layer 1, the layer in the window.
template <class Draw>
void draw_calls(benchmark::State& s, Draw draw) {
    bench::BoundMachine b;
    for (auto _ : s) draw();
}
BENCHMARK_CAPTURE(draw_calls, line_3_7_to_311_191, [] { TWLline(1, 3, 7, 311, 191, 15); });
BENCHMARK_CAPTURE(draw_calls, boxf_100x100, [] { TWLboxf(1, 50, 0, 149, 99, 7); });
BENCHMARK_CAPTURE(draw_calls, tri_10_0_0_100_200_150, [] { TWLtri(1, 10, 0, 0, 100, 200, 150, 9); });
BENCHMARK_CAPTURE(draw_calls, gtri_10_0_0_100_200_150, [] { TWLgtri(1, 10, 0, 1, 0, 100, 31, 200, 150, 63); });
BENCHMARK_CAPTURE(draw_calls, scroll_dy_1, [] { TWLscroll(1, 0, 1); });
BENCHMARK_CAPTURE(draw_calls, ellipse_100_60, [] { TWLellipse(1, 160, 100, 100, 60, 11); });

}  // namespace
