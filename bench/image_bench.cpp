// Picture files per second, each form both ways, beside moving the same
// bytes with plain file calls: the machine's DOS services in one transfer,
// host stdio, and memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "common.h"
#include "core/resolver.h"
#include "pc/machine.h"

namespace {

// The base class constructor has called TWLinit with four layers before this body runs, which is
// why layer 1 can be resolved and filled here. In the pattern, pixels 0 to 2 are 0 and 3 to 5 are
// 7. The row term cuts runs at row edges: pixels 318 and 319 get 742, stored as 230, while 320, in
// the next row, gets 743, stored as 231.
struct Bound : bench::DiskMachine {
    std::vector<uint8_t> palette = std::vector<uint8_t>(768);
    Bound() {
        uint8_t* p = twl::resolve_layer(1);
        // A picture of short runs and lone pixels, as a drawn title has.
        for (int i = 0; i < 64000; ++i) p[i] = uint8_t((i / 3) * 7 + (i / 320) % 5);
        // 256 colours of three components, each kept within 0 to 63, the range of a VGA DAC
        // component.
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    }
};

// Indexed by the form number that is also passed to TWLsaveimage, so the order here must follow
// those numbers.
constexpr const char* kNames[] = {"BENCH.DMP", "BENCH.BMP", "BENCH.PCX"};

void BM_image_save(benchmark::State& s) {
    Bound b;
    const int16_t form = int16_t(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(TWLsaveimage(1, kNames[form], b.palette.data(), form));
    // The rate uses the size of the file left in the host folder after the loop, so each form is
    // measured by the bytes it really takes on disk.
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(std::filesystem::file_size(b.dir + "/" + kNames[form])));
}
BENCHMARK(BM_image_save)->DenseRange(0, 2)->ArgName("form");

// The file is saved once before timing starts. Loading goes to layer 2, away from the layer the
// picture was made in, and is given only the name, not the form.
void BM_image_load(benchmark::State& s) {
    Bound b;
    const int16_t form = int16_t(s.range(0));
    TWLsaveimage(1, kNames[form], b.palette.data(), form);
    for (auto _ : s) benchmark::DoNotOptimize(TWLloadimage(2, kNames[form], b.palette.data()));
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(std::filesystem::file_size(b.dir + "/" + kNames[form])));
}
BENCHMARK(BM_image_load)->DenseRange(0, 2)->ArgName("form");

// The same number of bytes as a BMP through the machine's DOS services, one
// transfer for the whole file.
void BM_image_dos_write_block(benchmark::State& s) {
    Bound b;
    // 65078 is an 8-bit 320 x 200 BMP: 54 bytes of headers, 256 x 4 of palette and 64000 of
    // pixels. It stays below 65536, so the uint16_t count of a single transfer can hold it.
    std::vector<uint8_t> bytes(65078, 7);
    pc::Disk& disk = b.machine.disk();
    for (auto _ : s) {
        pc::DosResult h = disk.create_file("BLOCK.BIN");
        disk.write_file(h.value, bytes.data(), uint16_t(bytes.size()));
        disk.close_file(h.value);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 65078);
}
BENCHMARK(BM_image_dos_write_block);

void BM_image_dos_read_block(benchmark::State& s) {
    Bound b;
    std::vector<uint8_t> bytes(65078, 7);
    pc::Disk& disk = b.machine.disk();
    pc::DosResult h = disk.create_file("BLOCK.BIN");
    disk.write_file(h.value, bytes.data(), uint16_t(bytes.size()));
    disk.close_file(h.value);
    for (auto _ : s) {
        // Opening and closing are timed with the read, because a picture load also has to open its
        // file.
        h = disk.open_file("BLOCK.BIN", 0);
        disk.read_file(h.value, bytes.data(), uint16_t(bytes.size()));
        disk.close_file(h.value);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 65078);
}
BENCHMARK(BM_image_dos_read_block);

// The machine serves here only for its temporary folder, which is removed with it; the calls go
// straight to the host.
void BM_image_stdio_write(benchmark::State& s) {
    Bound b;
    std::vector<uint8_t> bytes(65078, 7);
    const std::string path = b.dir + "/stdio.bin";
    for (auto _ : s) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing is part of the timed work, since stdio may hold written bytes in its buffer
        // until then.
        std::fclose(f);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 65078);
}
BENCHMARK(BM_image_stdio_write);

void BM_image_stdio_read(benchmark::State& s) {
    Bound b;
    std::vector<uint8_t> bytes(65078, 7);
    const std::string path = b.dir + "/stdio.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (auto _ : s) {
        f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 65078);
}
BENCHMARK(BM_image_stdio_read);

void BM_image_memcpy_baseline(benchmark::State& s) {
    std::vector<uint8_t> a(65078, 1), b(65078);
    for (auto _ : s) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * 65078);
}
BENCHMARK(BM_image_memcpy_baseline);

}  // namespace
