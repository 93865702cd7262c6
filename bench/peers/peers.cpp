// Tarnwell beside the peer libraries game programmers would pick instead:
// the same workloads on 8-bit bitmaps of the same size and pixels, in one
// run, with memcpy of 64,000 bytes as the unit. After the benchmarks' own
// output a table gives each routine's time in that unit beside the fastest
// peer's, and their ratio.
//
//   taskset -c 2 build/bench/peers/twl_peers --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <tarnwell/tarnwell.hpp>
#include <tarnwell/kit/blend.hpp>
#include <tarnwell/kit/files.hpp>
#include <tarnwell/kit/pictures.hpp>
#include <tarnwell/kit/sounds.hpp>

#include "../common.h"
#include "core/resolver.h"
#include "core/state.h"
#include "peer.h"
#include "sound/mixer.h"
#include "tools/assets.h"

namespace {

// Builds one set of inputs on an emulated machine, hands them to each library, and times what each
// returns. The Tarnwell constructor makes the picture, sprites, maps and files, and fills the
// Inputs that the Allegro and SDL routine lists are made from, so it must finish first. main()
// groups the routines by workload name and registers each as "workload/library". Collect keeps the
// least time under that same name, and main() looks it up again to print the table. The workload
// string is thus the key that ties all the steps together.
constexpr const char* kMemcpy = "memcpy 64000";

// The library on a machine whose drive C: holds the picture in both forms.
struct Tarnwell : bench::DiskMachine {
    // The sprites are buffers in the layout TWLget() writes, not bare pixels. The palette gets its
    // size here because the constructor fills it by index.
    std::vector<uint8_t> s21, s16, s73, s8, s32, palette = std::vector<uint8_t>(768);
    twl::Palette kit_palette;
    std::unique_ptr<twl::BlendMap> built = std::make_unique<twl::BlendMap>();
    twl::Picture loaded;
    std::vector<uint8_t> converted;
    peers::Inputs in;

    Tarnwell() : DiskMachine(1) {
        TWLinitbmap();
        // Every voice plays its own 256 samples from one sound slot, looped.
        in.sound.resize(32 * 256);
        // The values stay within 28 to 228, so the cast cannot wrap. The integer division i / 256
        // moves the phase by one radian per voice, which gives each voice different samples.
        for (size_t i = 0; i < in.sound.size(); ++i) in.sound[i] = uint8_t(128 + 100 * std::sin(double(i) * 0.05 + double(i / 256)));
        TWLinstallsound(32, 0x220, 7, 1);
        {
            // The file is written by its host path and read back by its name on the machine's
            // drive. It must be closed before the load, or buffered bytes could be absent from it.
            FILE* f = std::fopen((dir + "/VOICES.RAW").c_str(), "wb");
            std::fwrite(in.sound.data(), 1, in.sound.size(), f);
            std::fclose(f);
        }
        TWLloadrawsound(1, "VOICES.RAW", 0, 0, uint16_t(in.sound.size()));
        // About half the pixels 0, in runs of varying length, as a drawn
        // picture has; the colours of the image benchmark.
        uint8_t* l1 = twl::resolve_layer(1);
        // For i = 0 to 6 the sum is 0 and the colours are 1 to 7; for i = 7 to 13 it is 1 and the
        // pixels are 0. Drawn colours run from 1 to 250, so 0 comes only from the gaps.
        for (int i = 0; i < 64000; ++i) l1[i] = uint8_t((i / 7 + i / 320) % 2 ? 0 : i % 250 + 1);
        // A copy, because the layer itself is drawn on again further down.
        in.picture.assign(l1, l1 + 64000);
        // The sprites are cut now, from the picture the peers cut theirs
        // from: the sprite sheet below is drawn on the same layer.
        s21 = sprite(21, 21), s16 = sprite(16, 16), s73 = sprite(73, 9), s8 = sprite(8, 8), s32 = sprite(32, 32);
        // Components must stay in 0..63, hence the modulus: colour 0 is (0, 1, 2) and colour 21 is
        // (63, 0, 1).
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
        in.palette = palette;
        // 16 hues, each from black through the full colour towards white.
        in.ramps.resize(768);
        for (int c = 0; c < 256; ++c) {
            const int hue = c / 16, shade = c % 16;
            const int full[3] = {(hue * 37) % 64, (hue * 23 + 20) % 64, (hue * 53 + 40) % 64};
            // Shades 0 to 9 scale the full colour up from black, and 10 to 15 move it towards 63
            // without reaching it. Hue 1 has a full red of 37: shade 5 gives 37 * 5 / 9 = 20,
            // shade 9 gives 37, and shade 15 gives 37 + 26 * 6 / 7 = 59.
            for (int k = 0; k < 3; ++k)
                in.ramps[size_t(3 * c + k)] = uint8_t(shade < 10 ? full[k] * shade / 9 : full[k] + (63 - full[k]) * (shade - 9) / 7);
        }
        std::copy(in.ramps.begin(), in.ramps.end(), kit_palette.begin());
        uint8_t* map = machine.memory().at(twl::state().bmap_seg, 0);
        // Each half is cut down before the sum, so the largest entry is 127 + 127 = 254 and fits a
        // byte. For f = 3 and b = 5 the entry is 1 + 2 = 3.
        for (int i = 0; i < 65536; ++i) map[i] = uint8_t((i >> 8) / 2 + (i & 255) / 2);
        in.blender.assign(map, map + 65536);
        // Both files must be saved while layer 1 still holds the picture, that is before
        // write_sheet(), or they would no longer match in.picture.
        TWLsaveimage(1, "PIC.PCX", palette.data(), 2);
        TWLsaveimage(1, "PIC.BMP", palette.data(), 1);
        in.pcx_path = dir + "/PIC.PCX";
        in.bmp_path = dir + "/PIC.BMP";
        twl_assets::write_sheet();
        // The sheet is saved again as a BMP so that the library and SDL load the very same file.
        twl::Picture sheet;
        twl::load_picture("SHIPS.PNG", sheet);
        twl::save_picture("SHEET.BMP", sheet, twl::PictureFormat::bmp);
        in.sheet_path = dir + "/SHEET.BMP";
        twl::write_file("CHIME.WAV", twl_assets::chime_wav());
        in.chime_path = dir + "/CHIME.WAV";
    }
    // Cuts from the top left of layer 1, so it gives the shared picture only while that is still
    // on the layer. The corners are inclusive, hence w - 1 and h - 1, and TWLsize() gets the same
    // corners so that the buffer fits what TWLget() writes.
    std::vector<uint8_t> sprite(int w, int h) {
        std::vector<uint8_t> b(TWLsize(0, 0, int16_t(w - 1), int16_t(h - 1)));
        TWLget(1, 0, 0, int16_t(w - 1), int16_t(h - 1), b.data());
        return b;
    }

    // The closures hold this, so the object must outlive them. The put mode is state of the
    // library that carries over from one workload to the next, so routines that depend on it set
    // it within the timed call. Each workload name must match an entry of peers::routines()
    // exactly; main() walks that list, and a name not in it would be neither timed nor printed.
    std::vector<peers::Routine> routines() {
        std::vector<peers::Routine> list = {
            {"load PCX 320x200", "TWLloadimage", [this] { TWLloadimage(2, "PIC.PCX", palette.data()); }},
            {"load BMP 320x200", "TWLloadimage", [this] { TWLloadimage(2, "PIC.BMP", palette.data()); }},
            {"gtri (10,10)-(300,40)-(150,190)", "TWLgtri", [] { TWLgtri(2, 10, 10, 1, 300, 40, 100, 150, 190, 200); }},
            {"rput 21x21, angle 32, zoom 80", "TWLrput", [this] { TWLrput(2, 100, 50, s21.data(), 32, 80); }},
            {"put 21x21 transparent", "TWLput", [this] {
                 TWLsettransput();
                 TWLput(2, 100, 50, s21.data());
             }},
            {"put 8x8 transparent", "TWLput", [this] {
                 TWLsettransput();
                 TWLput(2, 100, 50, s8.data());
             }},
            {"line of 10 pixels", "TWLline", [] { TWLline(2, 100, 50, 109, 53, 7); }},
            {"gtri of 10 rows", "TWLgtri", [] { TWLgtri(2, 100, 50, 1, 130, 55, 100, 110, 59, 200); }},
            // Transparent, as Allegro's blended put leaves colour 0 alone.
            {"bput 73x9 blended", "TWLbput", [this] {
                 TWLsettransput();
                 TWLbput(2, 100, 50, s73.data());
             }},
            {"bput 32x32 blended", "TWLbput", [this] {
                 TWLsettransput();
                 TWLbput(2, 100, 50, s32.data());
             }},
            {"sput 21->52 opaque", "TWLsput", [this] {
                 TWLsetopaqueput();
                 TWLsput(2, 100, 50, s21.data(), 52, 52);
             }},
            {"sput 21->52 transparent", "TWLsput", [this] {
                 TWLsettransput();
                 TWLsput(2, 100, 50, s21.data(), 52, 52);
             }},
            {"frame: clear, 50 sprites, 20 blended, text, copy", "TWLclearlayer/put/bput/print/copylayer", [this] {
                 TWLsettransput();
                 TWLclearlayer(2);
                 // x stays below 300 and y below 180, so a 16 x 16 sprite ends by 315 and 195 and
                 // lies wholly on the 320 x 200 layer.
                 for (int i = 0; i < 50; ++i)
                     TWLput(2, int16_t(peers::frame_sprite(i).x), int16_t(peers::frame_sprite(i).y), s16.data());
                 // These fit as well: at most 239 + 73 = 312 across and 189 + 9 = 198 down.
                 for (int i = 0; i < 20; ++i)
                     TWLbput(2, int16_t(peers::frame_blended(i).x), int16_t(peers::frame_blended(i).y), s73.data());
                 TWLprint(2, in.text, 8, 4, 15);
                 TWLcopylayer(2, 0);
             }},
            {"load BMP 64x32 sprite sheet", "twl::load_picture", [this] { twl::load_picture("SHEET.BMP", loaded); }},
            {"load WAV 16-bit stereo 44.1 kHz as 8-bit mono 11,025 Hz", "twl::convert_sound",
             [this] { twl::convert_sound("CHIME.WAV", 11025, converted); }},
            {"blend map: translucent 50% from a palette", "twl::translucent_map",
             [this] { twl::translucent_map(kit_palette, 128, *built); }},
            {"blend map: light levels to black from a palette", "twl::light_map",
             [this] { twl::light_map(kit_palette, 0, 0, 0, *built); }},
        };
        // One sound interrupt with n busy voices, voice v at 256 * (v - 1)
        // of the slot: the hand-over, the mapping and every voice mixed.
        for (int n : peers::kMixVoices)
            list.push_back({peers::mix_workload(n), "sound interrupt", [this, n] {
                                // The voices are set up on the first call for this count; later
                                // calls pay only for the comparison. Running another row in
                                // between changes busy and brings a fresh set-up.
                                if (busy != n) play(n);
                                twl::sound_interrupt();
                            }});
        return list;
    }

    // The count play() last set up; -1 equals no row's count, so the first row always starts its
    // voices.
    int busy = -1;
    // Stops all 32 voices first, since a row with fewer voices may follow one with more and would
    // otherwise mix the leftovers too.
    void play(int n) {
        for (int16_t v = 1; v <= 32; ++v) TWLstopvoice(v);
        for (int16_t v = 1; v <= n; ++v) {
            // Voice 31 is the loudest at 31, and voice 32 wraps to volume 0.
            TWLsetvoicevol(v, int16_t(peers::voice_volume(v)));
            TWLplaysound(1, v, 1);
            // Voice 1 starts at 0 and voice 32 at 7936, the last 256 of the slot's 8192 samples.
            twl::state().voices[v].position = uint16_t(256 * (v - 1));
        }
        busy = n;
    }
};

// Seconds per iteration by benchmark name: the least of its repetitions,
// the one least disturbed by whatever else the machine runs.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregates such as the mean and median also arrive here and are not single
            // measurements, so they are left out.
            if (r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            const double t = r.GetAdjustedCPUTime() * 1e-9;
            // The function name carries no repetition number, so all repetitions of a benchmark
            // meet under one key.
            auto [it, fresh] = seconds.try_emplace(r.run_name.function_name, t);
            if (!fresh) it->second = std::min(it->second, t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The target starts at 64,064 and ends at 128,064, inside the buffer and clear of the source.
// Filling the buffer beforehand touches its memory outside the timed loop.
void memcpy_64000(benchmark::State& s) {
    std::vector<uint8_t> buf(2 * 64000 + 4096, 1);
    for (auto _ : s) {
        std::memcpy(buf.data() + 64000 + 64, buf.data(), 64000);
        benchmark::ClobberMemory();
    }
}

struct Row {
    std::string workload;
    std::vector<std::pair<std::string, std::string>> runs;  // (library, how): benchmark name is workload/library
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Static, so that the closures and the reference to its inputs stay valid throughout the run.
    static Tarnwell twl;
    const peers::Inputs& in = twl.in;
    std::map<std::string, std::vector<std::pair<std::string, peers::Routine>>> by_workload;
    auto add = [&](const std::string& library, std::vector<peers::Routine> routines) {
        for (peers::Routine& r : routines) by_workload[r.workload].push_back({library, std::move(r)});
    };
    add("Tarnwell", twl.routines());
    add("Allegro 4", peers::allegro_routines(in));
    add("SDL2", peers::sdl_routines(in));

    benchmark::RegisterBenchmark(kMemcpy, memcpy_64000);
    for (const std::string& w : peers::routines())
        for (auto& [library, r] : by_workload[w]) {
            // The function is copied into the benchmark, which then does not depend on the map's
            // entry.
            auto run = r.run;
            benchmark::RegisterBenchmark((w + "/" + library).c_str(), [run](benchmark::State& s) {
                for (auto _ : s) run();
            });
        }
    Collect collect;
    benchmark::RunSpecifiedBenchmarks(&collect);

    // A benchmark filter can leave memcpy out; without the unit there is no table, and the program
    // still ends normally.
    const double unit = collect.seconds.count(kMemcpy) ? collect.seconds[kMemcpy] : 0;
    if (unit <= 0) return 0;
    std::printf("\nTimes in units of one memcpy of 64,000 bytes (%.0f ns in this run); lower is faster.\n\n", unit * 1e9);
    std::printf("| routine | Tarnwell | fastest peer | Tarnwell / peer |\n|---|---|---|---|\n");
    for (const std::string& w : peers::routines()) {
        // Zero stands for "not measured" in both values, which the choice of row below relies on.
        double ours = 0, best = 0;
        std::string best_how;
        for (auto& [library, r] : by_workload[w]) {
            auto it = collect.seconds.find(w + "/" + library);
            if (it == collect.seconds.end()) continue;
            const double t = it->second / unit;
            if (library == "Tarnwell") ours = t;
            else if (best == 0 || t < best) best = t, best_how = r.how + " (" + library + ")";
        }
        // With a time on one side only, the ratio column stays empty. With 2 units against a
        // peer's 4 the ratio is 0.50, so below 1 means Tarnwell is faster.
        if (ours == 0 && best == 0) continue;
        if (ours == 0) std::printf("| %s | none | %.3g %s | |\n", w.c_str(), best, best_how.c_str());
        else if (best == 0) std::printf("| %s | %.3g | none | |\n", w.c_str(), ours);
        else std::printf("| %s | %.3g | %.3g %s | %.2f |\n", w.c_str(), ours, best, best_how.c_str(), ours / best);
    }
    return 0;
}
