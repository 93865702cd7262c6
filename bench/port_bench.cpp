// Port accesses on the hot ports (the retrace status a frame loop polls and
// the DAC a fade writes, on virtual and on real time) and the service calls
// the library makes most: an EMS page mapping and DOS reads and writes.
#include <vector>

#include "common.h"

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

void BM_service_ems_map(benchmark::State& s) {
    pc::Machine m{pc::MachineConfig{}};
    const uint16_t handle = m.ems().allocate(8).value;
    uint16_t page = 0;
    for (auto _ : s) benchmark::DoNotOptimize(m.ems().map_page(0, page ^= 1, handle));
}
BENCHMARK(BM_service_ems_map)->Name("service/ems_map_page");

// DOS reads and writes of `count` bytes going through a 32 KiB file, the
// pointer moved back to its start once the end is reached.
void BM_service_dos(benchmark::State& s) {
    bench::DiskMachine b;
    pc::Disk& disk = b.machine.disk();
    std::vector<uint8_t> buf(32768, 7);
    const uint16_t h = disk.create_file("C:\\SVC.DAT").value;
    disk.write_file(h, buf.data(), uint16_t(buf.size()));
    disk.move_file_pointer(h, 0, 0);
    const bool writing = s.range(0) != 0;
    const uint16_t count = uint16_t(s.range(1));
    uint32_t at = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(writing ? disk.write_file(h, buf.data(), count) : disk.read_file(h, buf.data(), count));
        if ((at += count) >= buf.size()) disk.move_file_pointer(h, 0, 0), at = 0;
    }
    disk.close_file(h);
    s.SetBytesProcessed(int64_t(s.iterations()) * count);
}
BENCHMARK(BM_service_dos)->Name("service/dos")->ArgNames({"write", "bytes"})->Args({0, 1})->Args({1, 1})->Args({0, 32768});

}  // namespace

BENCHMARK(bench::memcpy_baseline)->Name("port/memcpy")->Arg(64000);
