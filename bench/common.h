// What the benchmarks share: memcpy and memset of n bytes (the benchmark's
// argument), the baselines each benchmark file registers beside its own
// measures under its own name, and a machine with the library bound to it.
//
//   BENCHMARK(bench::memcpy_baseline)->Name("text/memcpy")->Arg(64000);
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <tarnwell/tarnwell.hpp>

namespace bench {

// A default machine on virtual time with four off-screen layers.
struct BoundMachine {
    pc::Machine machine;
    twl::Program program{machine};
    BoundMachine() { TWLinit(4, 0); }
};

// Source and destination apart by a distance that is not a power of two, as
// two layers in a block are not 4 KiB aliases of each other.
inline void memcpy_baseline(benchmark::State& s) {
    const size_t n = size_t(s.range(0));
    std::vector<uint8_t> buf(2 * n + 4096, 1);
    for (auto _ : s) {
        std::memcpy(buf.data() + n + 64, buf.data(), n);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(n));
}

inline void memset_baseline(benchmark::State& s) {
    const size_t n = size_t(s.range(0));
    std::vector<uint8_t> buf(n);
    for (auto _ : s) {
        std::memset(buf.data(), 0, n);
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(n));
}

}  // namespace bench
