// The blender-map puts and one fade pass beside memcpy/memset of 64,000 bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/resolver.h"
#include "pc/machine.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("palette/memcpy")->Arg(64000);
BENCHMARK(bench::memset_baseline)->Name("palette/memset")->Arg(64000);

// Layers, a blender map holding a real tint (every entry differs from the
// plain foreground), and layer 2 covered in a pattern to blend over.
struct Blending : bench::BoundMachine {
    std::vector<uint8_t> sprite;

    Blending(int w, int h) {
        TWLinitbmap();
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b) TWLsetbmap(int16_t(f), int16_t(b), int16_t((f + b) / 2));
        uint8_t* l1 = twl::resolve_layer(1);
        for (int i = 0; i < 64000; ++i) l1[i] = uint8_t((i / 5 + i / 320) % 3 == 0 ? 0 : i % 251 + 1);
        sprite.resize(TWLsize(0, 0, int16_t(w - 1), int16_t(h - 1)));
        TWLget(1, 0, 0, int16_t(w - 1), int16_t(h - 1), sprite.data());
        uint8_t* l2 = twl::resolve_layer(2);
        for (int i = 0; i < 64000; ++i) l2[i] = uint8_t(i * 7);
    }
};

// Sprites of 9 rows two thirds drawn: 73 wide (a run of blocks across rows),
// 100 wide (rows two at a time) and 32 wide (four rows at a time).
void BM_bput(benchmark::State& s) {
    Blending b(int(s.range(0)), 9);
    if (s.range(1)) TWLsetopaqueput(); else TWLsettransput();
    for (auto _ : s) TWLbput(2, 100, 50, b.sprite.data());
}
BENCHMARK(BM_bput)->ArgNames({"width", "opaque"})->Args({73, 0})->Args({73, 1})->Args({100, 0})->Args({32, 0});

// What a call costs around the kernel: a 1x1 sprite, and the 73x9 sprite
// wholly outside the clip box (the kernel runs on no rows).
void BM_bput_fixed_cost(benchmark::State& s) {
    const bool outside = s.range(0);
    Blending b(outside ? 73 : 1, outside ? 9 : 1);
    TWLsettransput();
    if (outside) TWLsetclipbox(0, 0, 99, 199);
    for (auto _ : s) TWLbput(2, 100, 50, b.sprite.data());
}
BENCHMARK(BM_bput_fixed_cost)->ArgName("outside")->Arg(0)->Arg(1);

void BM_bboxf_220x100(benchmark::State& s) {
    Blending b(1, 1);
    for (auto _ : s) TWLbboxf(2, 50, 50, 269, 149, 77);
    s.SetBytesProcessed(int64_t(s.iterations()) * 220 * 100);
}
BENCHMARK(BM_bboxf_220x100);

// One pass: the retrace wait (virtual time jumps to it) and 256 colours read
// and written through the DAC ports. Every colour is rewritten in every
// pass, so a pass costs the same whether or not the colours still move.
void BM_fadeinstep(benchmark::State& s) {
    pc::Machine machine;
    twl::Program program{machine};
    std::vector<uint8_t> target(768);
    for (int i = 0; i < 768; ++i) target[i] = uint8_t(i % 64);
    for (auto _ : s) TWLfadeinstep(target.data());
}
BENCHMARK(BM_fadeinstep);

}  // namespace
