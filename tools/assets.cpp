// twl_assets OUTDIR: writes the demonstration program's data files and the
// sound and toolkit examples' files. The title picture is drawn on a layer of a
// virtual PC whose drive C: is OUTDIR and saved there with the library's own
// BMP writer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/wav_writer.h"
#include "pc/machine.h"
#include "tools/assets.h"

namespace {

template <class Bytes>
bool write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool write_sounds(const std::string& dir) {
    auto wav = [&](const char* name, const std::vector<uint8_t>& s) { return host::write_wav(dir + "/" + name, s.data(), s.size(), 11025); };
    return wav("bell.wav", twl_assets::bell_sound()) && wav("drum.wav", twl_assets::drum_sound()) &&
           wav("tick.wav", twl_assets::tick_sound()) && wav("tone.wav", twl_assets::tone_sound()) &&
           write_file(dir + "/chime.wav", twl_assets::chime_wav());
}

bool write_title(const std::string& dir) {
    pc::MachineConfig config;
    config.disk.drives = {pc::DriveConfig{'C', dir}};
    pc::Machine machine(config);
    twl::Program program(machine);
    if (TWLinit(4, 0) != 0) return false;
    twl_assets::draw_title(1);
    const std::array<uint8_t, 768> palette = twl_assets::title_palette();
    int16_t result = TWLsaveimage(1, "TWL.BMP", palette.data(), 1);
    const bool sheet = twl_assets::write_sheet();
    TWLclose();
    // A new file gets its DOS name in upper case; the build expects twl.bmp.
    std::error_code ec;
    if (std::filesystem::exists(dir + "/TWL.BMP")) std::filesystem::rename(dir + "/TWL.BMP", dir + "/twl.bmp", ec);
    if (std::filesystem::exists(dir + "/SHIPS.PNG")) std::filesystem::rename(dir + "/SHIPS.PNG", dir + "/ships.png", ec);
    return result == 0 && sheet && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: twl_assets OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = write_file(dir + "/hitech.fnt", twl_assets::hitech_font()) &&
              write_file(dir + "/demo2.pal", twl_assets::demo_palette()) &&
              write_file(dir + "/hand.cur", twl_assets::hand_cursor()) && write_title(dir) && write_sounds(dir);
    if (!ok) std::fprintf(stderr, "twl_assets: could not write the data files into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
