// What the peer benchmarks share: the workloads by name, the pixels and files
// every library gets the same, and the routines of each peer library found at
// configure time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace peers {

// The same inputs for every library: sprites cut from one picture (about half
// their pixels 0), the picture files on the host, the blender map.
struct Inputs {
    std::vector<uint8_t> picture;       // 320 x 200
    std::vector<uint8_t> palette;       // 768, components 0..63
    std::vector<uint8_t> blender;       // 65,536: entry (f, b) at f * 256 + b
    std::vector<uint8_t> ramps;         // 768: a game's palette, 16 ramps of 16 shades, for the map builders
    std::string pcx_path, bmp_path;     // the picture saved by Tarnwell
    std::string sheet_path;             // a 64 x 32 sheet of sprites, an 8-bit BMP
    std::string chime_path;             // a WAV of 16-bit stereo samples at 44,100 Hz, 0.6 s
    const char* text = "Score 0012345  Lives 3";
    std::vector<uint8_t> sound;         // 32 voices' 256 unsigned 8-bit samples, one after another
};

// The voice counts of the mixing rows, and voice v's volume out of 31.
inline constexpr int kMixVoices[] = {1, 2, 4, 8, 16, 32};
inline int voice_volume(int v) { return v % 32; }
inline std::string mix_workload(int voices) {
    return "mix " + std::to_string(voices) + (voices == 1 ? " voice" : " voices") + " of 256 samples";
}

// A sprite of the picture's top-left w x h pixels, row by row.
inline std::vector<uint8_t> sprite_pixels(const Inputs& in, int w, int h) {
    std::vector<uint8_t> s(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s[size_t(y * w + x)] = in.picture[size_t(y * 320 + x)];
    return s;
}

// Where the frame's sprites go: 50 of 16 x 16 and 20 blended of 73 x 9.
struct Place {
    int x, y;
};
inline Place frame_sprite(int i) { return {(i * 37) % 300, (i * 53) % 180}; }
inline Place frame_blended(int i) { return {(i * 29) % 240, (i * 17) % 190}; }

// The workloads, in the order of the table.
inline const std::vector<std::string>& routines() {
    static const std::vector<std::string> names = {
        "load PCX 320x200",
        "load BMP 320x200",
        "gtri (10,10)-(300,40)-(150,190)",
        "rput 21x21, angle 32, zoom 80",
        "put 21x21 transparent",
        "put 8x8 transparent",
        "line of 10 pixels",
        "gtri of 10 rows",
        "bput 73x9 blended",
        "bput 32x32 blended",
        "sput 21->52 opaque",
        "sput 21->52 transparent",
        "frame: clear, 50 sprites, 20 blended, text, copy",
        "load BMP 64x32 sprite sheet",
        "load WAV 16-bit stereo 44.1 kHz as 8-bit mono 11,025 Hz",
        "blend map: translucent 50% from a palette",
        "blend map: light levels to black from a palette",
        // Other work: colours looked up in a 32 x 32 x 32 cube built from the
        // palette, a quarter of the entries not the nearest colour.
        "blend map: translucent 50% through a colour cube",
        "blend map: light levels through a colour cube",
        "mix 1 voice of 256 samples",
        "mix 2 voices of 256 samples",
        "mix 4 voices of 256 samples",
        "mix 8 voices of 256 samples",
        "mix 16 voices of 256 samples",
        "mix 32 voices of 256 samples",
    };
    return names;
}

// One library's way of running a workload; `how` names its routine.
struct Routine {
    std::string workload, how;
    std::function<void()> run;
};

// Empty when the peer was not found at configure time.
std::vector<Routine> allegro_routines(const Inputs& in);
std::vector<Routine> sdl_routines(const Inputs& in);

}  // namespace peers
