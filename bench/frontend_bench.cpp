// What the front ends cost: a frame's DAC conversion and texture upload in the
// window, the headless hash and copy, the machine view drawn, and the
// processor time of a real-time program waiting on the retrace; beside memcpy
// of the 64,000 screen bytes (and of the view's picture).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <random>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "host/frame_image.h"
#include "host/headless/headless.h"
#include "host/machine_view_image.h"
#include "pc/machine_view.h"
#if TWL_WITH_SDL
#include "host/sdl/window.h"
#include "pc/machine.h"
#endif

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("frontend/memcpy")->Arg(64000);

// A machine showing random pixels through a non-trivial palette.
struct Screen {
    pc::Machine machine;
    explicit Screen(bool text) {
        std::mt19937 rng(7);
        machine.bios().set_mode(text ? 0x03 : 0x13);
        uint8_t* p = machine.memory().at(text ? pc::kTextSeg : pc::kVgaSeg, 0);
        for (int i = 0; i < (text ? 4000 : 64000); ++i) p[i] = uint8_t(rng());
        for (int c = 0; c < 256; ++c) machine.vga().set_dac(c, uint8_t(c), uint8_t(c * 3), uint8_t(c * 7));
    }
};

// The machine view: four layers with pixels scattered on them, a blender
// map, the pointer on the palette. Closed, the view runs no code at all;
// open, it is drawn at every frame (the picture: 1280 x 800 x 4 bytes).
struct LookedAt : bench::BoundMachine {
    LookedAt() {
        TWLinitbmap();
        std::mt19937 rng(3);
        for (int layer = 0; layer <= 4; ++layer)
            for (int i = 0; i < 2000; ++i)
                TWLpset(int16_t(layer), int16_t(rng() % 320), int16_t(rng() % 200), int16_t(rng() % 256));
    }
};

BENCHMARK(bench::memcpy_baseline)->Name("frontend/memcpy_view")->Arg(host::kViewWidth * host::kViewHeight * 4);

void BM_view_render(benchmark::State& s) {
    LookedAt m;
    const pc::MachineView view(m.machine);
    const host::ViewState state{.pointer_x = 700, .pointer_y = 100};
    for (auto _ : s) benchmark::DoNotOptimize(host::render_view(view, state));
    s.SetBytesProcessed(int64_t(s.iterations()) * host::kViewWidth * host::kViewHeight * 4);
}
BENCHMARK(BM_view_render)->Name("frontend/view_render")->Unit(benchmark::kMillisecond);

void BM_frame_hash(benchmark::State& s) {
    Screen screen(false);
    const pc::Frame f = screen.machine.current_frame();
    for (auto _ : s) benchmark::DoNotOptimize(host::frame_hash(f));
    s.SetBytesProcessed(int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_frame_hash)->Name("frontend/headless_hash");

// Hash and copy of every frame, as a headless run does.
void BM_headless_present(benchmark::State& s) {
    Screen screen(false);
    host::HeadlessFrontEnd fe;
    const pc::Frame f = screen.machine.current_frame();
    for (auto _ : s) fe.present(f);
    s.SetBytesProcessed(int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_headless_present)->Name("frontend/headless_present");

// One second of a headless run (70 frames, 1,000 input pumps) with a script
// holding `range` events due long after it: the pumps look only at what is due.
void BM_headless_pending_events(benchmark::State& s) {
    std::string script;
    for (int64_t i = 0; i < s.range(0); ++i) script += std::to_string(100000 + i) + " tap A\n";
    for (auto _ : s) {
        pc::Machine machine;
        host::HeadlessFrontEnd fe(script);
        machine.set_front_end(&fe);
        while (machine.clock().now() < pc::Nanos{1'000'000'000}) machine.idle();
        benchmark::DoNotOptimize(fe.frame_count());
    }
}
BENCHMARK(BM_headless_pending_events)->Name("frontend/headless_second_pending")->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond);

// The same with every frame recorded into a GIF (written to /dev/null): a
// frame that changes everything (two screens of noise in turn, each pixel and
// colour different: the worst case of the GIF's compression), or one that
// shows the same as the frame before.
void BM_headless_record(benchmark::State& s) {
    Screen one(false), other(false);
    for (int c = 0; c < 256; ++c) other.machine.vga().set_dac(c, uint8_t(c * 5), uint8_t(c), uint8_t(c * 3));
    uint8_t* p = other.machine.memory().at(pc::kVgaSeg, 0);
    for (int i = 0; i < 64000; ++i) p[i] = uint8_t(p[i] + 1);
    host::HeadlessOptions options;
    options.record_gif = "/dev/null";
    host::HeadlessFrontEnd fe("", options);
    const pc::Frame a = one.machine.current_frame(), b = other.machine.current_frame();
    bool flip = false;
    for (auto _ : s) fe.present(s.range(0) && (flip = !flip) ? b : a);
    s.SetBytesProcessed(int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_headless_record)->Name("frontend/headless_record")->ArgName("changing")->Arg(0)->Arg(1);

#if TWL_WITH_SDL
// Benchmarks run without a display: SDL's dummy video driver and software renderer.
host::SdlFrontEnd& window() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    static host::SdlFrontEnd w;
    return w;
}

void BM_window_upload(benchmark::State& s) {
    Screen screen(s.range(0) != 0);
    host::SdlFrontEnd& w = window();
    const pc::Frame f = screen.machine.current_frame();
    for (auto _ : s) w.upload(f);
    s.SetBytesProcessed(int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_window_upload)->Name("frontend/window_upload")->ArgName("text")->Arg(0)->Arg(1);

// Upload plus the scaled copy into the window and its presentation.
void BM_window_present(benchmark::State& s) {
    Screen screen(false);
    host::SdlFrontEnd& w = window();
    const pc::Frame f = screen.machine.current_frame();
    for (auto _ : s) {
        w.upload(f);
        w.draw();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 64000);
}
BENCHMARK(BM_window_present)->Name("frontend/window_present");

// A frame with the machine view open: the view drawn, uploaded and copied
// into the window.
void BM_window_view(benchmark::State& s) {
    LookedAt m;
    host::SdlFrontEnd& w = window();
    w.pump(m.machine);  // the machine the view reads
    for (auto _ : s) w.draw_view();
}
BENCHMARK(BM_window_view)->Name("frontend/window_view_present")->Unit(benchmark::kMillisecond);

double process_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A program on real time doing nothing but TWLwait(1), shown in the window:
// one iteration per retrace. cpu_share is processor time over wall time.
void BM_retrace_wait_cpu(benchmark::State& s) {
    pc::MachineConfig cfg;
    cfg.virtual_time = false;
    pc::Machine machine(cfg);
    twl::Program program(machine);
    machine.set_front_end(&window());
    TWLinitvga();
    TWLwait(1);
    const double cpu0 = process_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : s) TWLwait(1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    s.counters["cpu_share"] = (process_seconds() - cpu0) / wall;
    machine.set_front_end(nullptr);
}
BENCHMARK(BM_retrace_wait_cpu)->Name("frontend/retrace_wait")->UseRealTime()->Iterations(140)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
