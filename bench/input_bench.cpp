// The input a game polls each frame: TWLkey for all 128 scan codes and both
// sticks sampled at rest, on real time (host cost, to set against a 14.3 ms
// frame) and on virtual time; and the host time from a key or mouse event
// given to the machine to TWLkey or TWLmousex seeing it at the next safe point.
#include "common.h"

namespace {

// A machine with the library started and its keyboard handler installed;
// on real time the benchmark measures host costs.
struct InputMachine {
    pc::Machine machine;
    twl::Program program{machine};
    explicit InputMachine(bool virtual_time) : machine(config(virtual_time)) {
        TWLinit(0, 0);
        TWLinitvga();
        TWLinstallkeyboard();
    }
    ~InputMachine() { TWLclose(); }
    static pc::MachineConfig config(bool virtual_time) {
        pc::MachineConfig cfg;
        cfg.virtual_time = virtual_time;
        return cfg;
    }
};

void BM_poll_frame(benchmark::State& s) {
    InputMachine im(s.range(0) != 0);
    for (auto _ : s) {
        int held = 0;
        for (int16_t scan = 0; scan < 128; ++scan) held += TWLkey(scan);
        TWLpolljoy(0);
        TWLpolljoy(1);
        benchmark::DoNotOptimize(held);
        benchmark::DoNotOptimize(TWLjoymove(0, 3));
    }
    s.SetItemsProcessed(int64_t(s.iterations()));
}
BENCHMARK(BM_poll_frame)->Name("input/128_keys_and_two_sticks")->ArgName("virtual")->Arg(0)->Arg(1);

// A make and a break code each iteration: from the front end's send to the
// key-state table, through IRQ 1 and the library's handler.
void BM_key_latency(benchmark::State& s) {
    InputMachine im(false);
    pc::Machine& m = im.machine;
    for (auto _ : s) {
        m.keyboard().press(0x1E);
        while (!TWLkey(0x1E)) m.service_call();
        m.keyboard().release(0x1E);
        while (TWLkey(0x1E)) m.service_call();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 2);
}
BENCHMARK(BM_key_latency)->Name("input/key_event_to_TWLkey");

void BM_mouse_latency(benchmark::State& s) {
    InputMachine im(false);
    pc::Machine& m = im.machine;
    int step = 2;
    for (auto _ : s) {
        const int16_t before = TWLmousex();
        m.mouse().move(step, 0);
        step = -step;
        while (TWLmousex() == before) m.service_call();
    }
    s.SetItemsProcessed(int64_t(s.iterations()));
}
BENCHMARK(BM_mouse_latency)->Name("input/mouse_motion_to_TWLmousex");

}  // namespace

BENCHMARK(bench::memcpy_baseline)->Name("input/memcpy")->Arg(64000);
BENCHMARK(bench::memset_baseline)->Name("input/memset")->Arg(64000);
