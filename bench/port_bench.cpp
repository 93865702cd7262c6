// Port accesses on the hot ports: the retrace status a frame loop polls and
// the DAC a fade writes, on virtual and on real time.
#include "bench/common.h"

namespace {

void BM_port_status_read(benchmark::State& s) {
    pc::MachineConfig cfg;
    cfg.virtual_time = s.range(0) != 0;
    pc::Machine m(cfg);
    // A DAC state read between two status reads keeps the pair from being
    // taken as a wait for the next retrace edge.
    for (auto _ : s) {
        benchmark::DoNotOptimize(m.in(0x3DA));
        benchmark::DoNotOptimize(m.in(0x3C7));
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 2);
}
BENCHMARK(BM_port_status_read)->Name("port/3DAh_3C7h_reads")->ArgName("virtual")->Arg(1)->Arg(0);

void BM_port_dac_write(benchmark::State& s) {
    pc::MachineConfig cfg;
    cfg.virtual_time = s.range(0) != 0;
    pc::Machine m(cfg);
    m.out(0x3C8, 0);
    for (auto _ : s) m.out(0x3C9, 0x20);
    s.SetItemsProcessed(int64_t(s.iterations()));
}
BENCHMARK(BM_port_dac_write)->Name("port/3C9h_write")->ArgName("virtual")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK(bench::memcpy_baseline)->Name("port/memcpy")->Arg(64000);
