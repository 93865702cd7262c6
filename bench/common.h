// What the benchmarks share: memcpy and memset of n bytes (the benchmark's
// argument), the baselines each benchmark file registers beside its own
// measures under its own name, and a machine with the library bound to it.
//
//   BENCHMARK(bench::memcpy_baseline)->Name("text/memcpy")->Arg(64000);
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "pc/machine.h"
#include "session.h"

namespace bench {

// A default machine on virtual time with four off-screen layers.
struct BoundMachine : twl_testing::Session {
    BoundMachine() { TWLinit(4, 0); }
};

// A machine with four off-screen layers whose drive C: is a fresh temporary
// folder (`dir`), removed with it.
struct DiskMachine : twl_testing::DriveSession {
    std::string dir = drive.path.string();
    explicit DiskMachine(int16_t sound_slots = 0) { TWLinit(4, sound_slots); }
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
