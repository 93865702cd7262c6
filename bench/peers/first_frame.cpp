// Start-up: the processor time (user and system, from the child's resource
// use) of a whole process that shows its first frame, TWLDEMO2 headless
// beside the minimal Allegro 4 and SDL2 programs that load and show the
// title picture; with the peak memory of each (max_rss_kb). Beside memcpy
// of 64,000 bytes.
//
//   taskset -c 2 build/bench/peers/first_frame --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Use {
    double cpu_seconds;
    long max_rss_kb;
};

// Runs the program with its output thrown away; its processor time and peak memory.
Use run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) return {-1, 0};
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(use.ru_utime) + seconds(use.ru_stime), use.ru_maxrss};
}

void first_frame(benchmark::State& s, std::vector<std::string> args) {
    long rss = 0;
    for (auto _ : s) {
        const Use u = run(args);
        if (u.cpu_seconds < 0) {
            s.SkipWithError(("cannot run " + args[0]).c_str());
            return;
        }
        s.SetIterationTime(u.cpu_seconds);
        rss = std::max(rss, u.max_rss_kb);
    }
    s.counters["max_rss_kb"] = double(rss);
}

void BM_memcpy(benchmark::State& s) {
    std::vector<char> from(64000, 1), to(64000);
    for (auto _ : s) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memcpy)->Name("first_frame/memcpy/64000");

const std::string kData = TWL_BINARY_DIR "/data";
const std::string kPeers = TWL_BINARY_DIR "/bench/peers";

[[maybe_unused]] const bool registered = [] {
    auto add = [](const char* name, std::vector<std::string> args) {
        benchmark::RegisterBenchmark(name, first_frame, std::move(args))
            ->UseManualTime()
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
    };
    add("first_frame/twldemo2_headless",
        {TWL_BINARY_DIR "/twldemo2", "--headless", "--frames", "1", "--data", kData, "--capture-dir", "/tmp"});
#ifdef TWL_PEER_ALLEGRO
    add("first_frame/allegro", {kPeers + "/first_frame_allegro", kData + "/twl.bmp"});
#endif
#ifdef TWL_PEER_SDL
    add("first_frame/sdl", {kPeers + "/first_frame_sdl", kData + "/twl.bmp"});
#endif
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
