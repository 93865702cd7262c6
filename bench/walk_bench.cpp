// A headless run of a fixed walk through the demonstration program's menus
// and scenes, as tests, replays and CI run it: frames per processor second,
// with no frame hash, the word hash or FNV-1a kept of every frame, and no
// frame copied.
#include <benchmark/benchmark.h>

#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "demo/startup.h"
#include "host/headless/headless.h"

namespace {

BENCHMARK(bench::memcpy_baseline)->Name("walk/memcpy")->Arg(64000);

// The title, the graphical menu, four scenes and back, "Exit to DOS": 1,601 frames.
constexpr const char* kWalk =
    "430 tap Enter; 460 tap Enter; 560 tap Enter; 620 tap Enter; 680 tap Enter; 740 tap Enter; 900 tap Down; "
    "903 tap Down; 906 tap Down; 909 tap Down; 912 tap Enter; 1500 tap Esc; 1600 quit";

void BM_headless_walk(benchmark::State& s) {
    const auto hash = host::FrameHash(s.range(0));
    uint64_t frames = 0;
    for (auto _ : s) {
        pc::MachineConfig cfg;
        cfg.disk.drives = {pc::DriveConfig{'C', TWL_BINARY_DIR "/data"}};
        pc::Machine machine(cfg);
        host::HeadlessFrontEnd screen(kWalk, {.hash = hash, .keep_last = false});
        machine.set_front_end(&screen);
        {
            twl::Program program(machine);
            try {
                twl_demo::program();
            } catch (const pc::PowerOff&) {
            }
        }
        frames += screen.frame_count();
    }
    s.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_headless_walk)->Name("walk/headless")->ArgName("hash")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
