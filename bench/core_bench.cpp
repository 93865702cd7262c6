// Whole-layer copies and clears beside memcpy/memset of the same sizes, and the
// cost of mapping a block into the expanded-memory window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "core/window.h"

namespace {

struct Bound {
    pc::Machine machine;
    twl::Program program{machine};
    Bound() { TWLinit(4, 0); }
};

void BM_memcpy(benchmark::State& s) {
    size_t n = size_t(s.range(0));
    // Source and destination in one allocation, apart by a non-power-of-two
    // distance, as two layers in a block are not 4 KiB aliases of each other.
    std::vector<uint8_t> buf(2 * n + 4096, 1);
    uint8_t* a = buf.data();
    uint8_t* b = buf.data() + n + 64;
    for (auto _ : s) {
        std::memcpy(b, a, n);
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations() * n));
}
BENCHMARK(BM_memcpy)->Arg(64000)->Arg(65536);

void BM_memset(benchmark::State& s) {
    std::vector<uint8_t> a(65536);
    for (auto _ : s) {
        std::memset(a.data(), 0, a.size());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_memset);

void BM_copylayer_1_to_2(benchmark::State& s) {
    Bound b;
    for (auto _ : s) TWLcopylayer(1, 2);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_copylayer_1_to_2);

void BM_copylayer_2_to_0(benchmark::State& s) {
    Bound b;
    for (auto _ : s) TWLcopylayer(2, 0);
    s.SetBytesProcessed(int64_t(s.iterations() * 64000));
}
BENCHMARK(BM_copylayer_2_to_0);

void BM_clearlayer(benchmark::State& s) {
    Bound b;
    for (auto _ : s) TWLclearlayer(1);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_clearlayer);

void BM_copytranslayer_1_to_2(benchmark::State& s) {
    Bound b;
    std::mt19937 rng(7);
    uint8_t* l1 = twl::resolve_layer(1);
    for (int i = 0; i < 65536; ++i) l1[i] = (rng() & 1) ? uint8_t(1 + rng() % 255) : 0;
    for (auto _ : s) TWLcopytranslayer(1, 2);
    s.SetBytesProcessed(int64_t(s.iterations() * 65536));
}
BENCHMARK(BM_copytranslayer_1_to_2);

// Four page mappings plus resolving a far pointer into the window.
void BM_map_block_and_resolve(benchmark::State& s) {
    Bound b;
    uint16_t first = 0;
    for (auto _ : s) {
        first = uint16_t(first ^ 4);
        twl::map_window(first);
        benchmark::DoNotOptimize(b.machine.memory().at(pc::kFrameSeg, 100));
    }
}
BENCHMARK(BM_map_block_and_resolve);

}  // namespace
