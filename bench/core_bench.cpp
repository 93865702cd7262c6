// Whole-layer copies and clears beside memcpy/memset of the same sizes, and the
// cost of mapping a block into the expanded-memory window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/resolver.h"
#include "pc/machine.h"

namespace {

// The two sizes pair with the measures below: 64000 is 320 x 200 pixels, the bytes counted for a
// copy to layer 0, and 65536 is the full segment counted for the off-screen layers.
BENCHMARK(bench::memcpy_baseline)->Name("BM_memcpy")->Arg(64000)->Arg(65536);
BENCHMARK(bench::memset_baseline)->Name("BM_memset")->Arg(65536);

void BM_copylayer_1_to_2(benchmark::State& s) {
    bench::BoundMachine b;
    for (auto _ : s) TWLcopylayer(1, 2);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_copylayer_1_to_2);

void BM_copylayer_2_to_0(benchmark::State& s) {
    bench::BoundMachine b;
    for (auto _ : s) TWLcopylayer(2, 0);
    s.SetBytesProcessed(int64_t(s.iterations() * 64000));
}
BENCHMARK(BM_copylayer_2_to_0);

void BM_clearlayer(benchmark::State& s) {
    bench::BoundMachine b;
    for (auto _ : s) TWLclearlayer(1);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_clearlayer);

void BM_copytranslayer_1_to_2(benchmark::State& s) {
    bench::BoundMachine b;
    // The fixed seed gives every run the same pixels. A coin toss makes about half of them 0, and
    // the rest are 1 + rng() % 255, which lies in 1 to 255, so a zero comes only from the toss.
    std::mt19937 rng(7);
    uint8_t* l1 = twl::resolve_layer(1);
    for (int i = 0; i < 65536; ++i) l1[i] = (rng() & 1) ? uint8_t(1 + rng() % 255) : 0;
    for (auto _ : s) TWLcopytranslayer(1, 2);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_copytranslayer_1_to_2);

// Four page mappings plus resolving a far pointer into the window.
void BM_map_block_and_resolve(benchmark::State& s) {
    bench::BoundMachine b;
    uint16_t first = 0;
    for (auto _ : s) {
        // Flips between 4 and 0 (0 ^ 4 = 4, 4 ^ 4 = 0), so no iteration asks for the block the one
        // before it mapped.
        first = uint16_t(first ^ 4);
        twl::map_window(first);
        benchmark::DoNotOptimize(b.machine.memory().at(pc::kFrameSeg, 100));
    }
}
BENCHMARK(BM_map_block_and_resolve);

}  // namespace
