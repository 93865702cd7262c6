// The puts beside memcpy of 64,000 bytes (and of the bytes each put moves),
// so that ratios hold on a noisy machine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/resolver.h"

namespace {

struct Sprites : bench::BoundMachine {
    std::vector<uint8_t> buffer;

    // A w x h sprite from layer 1, which holds a pattern with about half its
    // pixels 0 in runs of varying length, as a drawn picture has.
    Sprites(int w, int h) {
        uint8_t* l1 = twl::resolve_layer(1);
        for (int i = 0; i < 64000; ++i) l1[i] = uint8_t((i / 7 + i / 320) % 2 ? 0 : i % 250 + 1);
        buffer.resize(TWLsize(0, 0, int16_t(w - 1), int16_t(h - 1)));
        TWLget(1, 0, 0, int16_t(w - 1), int16_t(h - 1), buffer.data());
        TWLsettransput();
    }
};

BENCHMARK(bench::memcpy_baseline)->Name("BM_sprite_memcpy")->Arg(64000)->Arg(256)->Arg(10000);

void BM_put_16x16_transparent(benchmark::State& s) {
    Sprites sp(16, 16);
    for (auto _ : s) TWLput(2, 100, 50, sp.buffer.data());
}
BENCHMARK(BM_put_16x16_transparent);

void BM_put_320x200_transparent(benchmark::State& s) {
    Sprites sp(320, 200);
    for (auto _ : s) TWLput(2, 0, 0, sp.buffer.data());
    s.SetBytesProcessed(int64_t(s.iterations() * 64000));
}
BENCHMARK(BM_put_320x200_transparent);

void BM_rput_21x21_angle32_zoom80(benchmark::State& s) {
    Sprites sp(21, 21);
    for (auto _ : s) TWLrput(2, 100, 50, sp.buffer.data(), 32, 80);
}
BENCHMARK(BM_rput_21x21_angle32_zoom80);

void BM_sput_21x21_to_52x52(benchmark::State& s) {
    Sprites sp(21, 21);
    for (auto _ : s) TWLsput(2, 100, 50, sp.buffer.data(), 52, 52);
}
BENCHMARK(BM_sput_21x21_to_52x52);

void BM_fput_16x16(benchmark::State& s) {
    Sprites sp(16, 16);
    for (auto _ : s) TWLfput(2, 100, 50, sp.buffer.data());
}
BENCHMARK(BM_fput_16x16);

void BM_copybox_100x100(benchmark::State& s) {
    Sprites sp(1, 1);
    if (s.range(0)) TWLsetopaqueput();
    for (auto _ : s) TWLcopybox(1, 0, 0, 99, 99, 2, 150, 80);
    s.SetBytesProcessed(int64_t(s.iterations() * 10000));
}
BENCHMARK(BM_copybox_100x100)->ArgName("opaque")->Arg(0)->Arg(1);

}  // namespace
