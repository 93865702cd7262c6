// Text drawing beside memcpy of 64,000 bytes.
#include <benchmark/benchmark.h>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "pc/machine.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("text/memcpy")->Arg(64000);

constexpr const char* kThirty = "Tarnwell: 30 characters here.!";
static_assert(std::char_traits<char>::length(kThirty) == 30);

// A 30-character text on layer 2, in style 0 (plain) or 15 (every style).
void BM_print_30(benchmark::State& s) {
    pc::Machine machine;
    twl::Program program{machine};
    TWLinit(4, 0);
    TWLsettextstyle(int16_t(s.range(0)));
    for (auto _ : s) TWLprint(2, kThirty, 20, 100, 15);
}
BENCHMARK(BM_print_30)->ArgName("style")->Arg(0)->Arg(15);

void BM_len_30(benchmark::State& s) {
    pc::Machine machine;
    twl::Program program{machine};
    for (auto _ : s) benchmark::DoNotOptimize(TWLlen(kThirty));
}
BENCHMARK(BM_len_30);

}  // namespace
