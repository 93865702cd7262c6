// SDL2 on 8-bit surfaces sharing one palette, so blits copy indexes.
#include "peer.h"

#ifdef TWL_PEER_SDL
#include <SDL.h>

#include <cstring>
#include <vector>

namespace peers {

namespace {

// Prepares everything the SDL routines need once, so that the timed closures do only the library's
// own work. sdl_routines() keeps a single static Sdl, built from the inputs of its first call, and
// its closures reach it without capturing it. The blits and the stretch all draw on the one layer
// surface, and the voices are mixed into one shared buffer. Without TWL_PEER_SDL the list is
// empty.
struct Sdl {
    SDL_Palette* palette;
    SDL_Surface *layer, *s21, *s21_keyed, *s8_keyed;
    // A blit takes only the position from its target rectangle, so the 21 x 21 one serves the 8 x
    // 8 sprite too. The stretch does use the size.
    SDL_Rect at{100, 50, 21, 21}, stretched{100, 50, 52, 52};
    std::vector<uint8_t> sound;
    uint8_t mixed[256];

    // Needs the palette to exist already and at least w * h pixels. Rows are copied one at a time
    // because SDL pads them to four bytes: with w = 21 the pitch is 24, so row 1 goes to byte 24
    // but comes from byte 21.
    SDL_Surface* surface_of(const std::vector<uint8_t>& pixels, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetSurfacePalette(s, palette);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, pixels.data() + size_t(y * w), size_t(w));
        return s;
    }

    explicit Sdl(const Inputs& in) {
        // No subsystem is asked for, as surfaces in memory and audio conversion need no display or
        // device.
        SDL_Init(0);
        palette = SDL_AllocPalette(256);
        SDL_Color colours[256];
        // Shifting takes the 6-bit components to SDL's 8 bits, so 63 becomes 252.
        for (int i = 0; i < 256; ++i)
            colours[i] = {Uint8(in.palette[3 * i] << 2), Uint8(in.palette[3 * i + 1] << 2), Uint8(in.palette[3 * i + 2] << 2), 255};
        SDL_SetPaletteColors(palette, colours, 0, 256);
        layer = surface_of(std::vector<uint8_t>(64000, 0), 320, 200);
        s21 = surface_of(sprite_pixels(in, 21, 21), 21, 21);
        s21_keyed = surface_of(sprite_pixels(in, 21, 21), 21, 21);
        // Index 0 is the key, so the picture's 0 pixels leave the layer as it was.
        SDL_SetColorKey(s21_keyed, SDL_TRUE, 0);
        sound = in.sound;
        s8_keyed = surface_of(sprite_pixels(in, 8, 8), 8, 8);
        SDL_SetColorKey(s8_keyed, SDL_TRUE, 0);
    }
};

}  // namespace

std::vector<Routine> sdl_routines(const Inputs& in) {
    static Sdl s(in);
    // Copies of the paths, so the closures do not depend on the caller's Inputs.
    static std::string bmp = in.bmp_path, sheet = in.sheet_path, chime = in.chime_path;
    // SDL stretches 8-bit surfaces only without a colour key (SDL_BlitScaled
    // refuses the combination), so it has no transparent stretch here.
    std::vector<Routine> list = {
        {"load BMP 320x200", "SDL_LoadBMP", [] { SDL_FreeSurface(SDL_LoadBMP(bmp.c_str())); }},
        {"load BMP 64x32 sprite sheet", "SDL_LoadBMP", [] { SDL_FreeSurface(SDL_LoadBMP(sheet.c_str())); }},
        // SDL's own converter: the format, channels and rate in one audio CVT.
        {"load WAV 16-bit stereo 44.1 kHz as 8-bit mono 11,025 Hz", "SDL_LoadWAV + SDL_ConvertAudio", [] {
             SDL_AudioSpec wav;
             Uint8* buf;
             Uint32 len;
             if (!SDL_LoadWAV(chime.c_str(), &wav, &buf, &len)) return;
             SDL_AudioCVT cvt;
             SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_U8, 1, 11025);
             // The conversion works in place and a stage may need more room than the input, so the
             // buffer is len_mult times the file's data. The 0.6 s chime has 26,460 stereo frames,
             // or 105,840 bytes, before that factor.
             std::vector<Uint8> work(size_t(len) * size_t(cvt.len_mult));
             std::memcpy(work.data(), buf, len);
             cvt.buf = work.data();
             cvt.len = int(len);
             SDL_ConvertAudio(&cvt);
             SDL_FreeWAV(buf);
         }},
        {"put 21x21 transparent", "SDL_BlitSurface, colour key",
         [] {
             // SDL_BlitSurface writes the clipped rectangle back, so it gets a copy and the shared
             // one stays unchanged.
             SDL_Rect r = s.at;
             SDL_BlitSurface(s.s21_keyed, nullptr, s.layer, &r);
         }},
        {"put 8x8 transparent", "SDL_BlitSurface, colour key",
         [] {
             SDL_Rect r = s.at;
             SDL_BlitSurface(s.s8_keyed, nullptr, s.layer, &r);
         }},
        {"sput 21->52 opaque", "SDL_SoftStretch", [] { SDL_SoftStretch(s.s21, nullptr, s.layer, &s.stretched); }},
    };
    // Silence, then each voice's 256 samples added at its volume (0..128).
    for (int n : kMixVoices)
        list.push_back({mix_workload(n), "SDL_MixAudioFormat per voice", [n] {
                            // Unsigned 8-bit silence is 0x80, not 0. The reset also keeps one
                            // run's sum out of the next.
                            std::memset(s.mixed, 0x80, sizeof s.mixed);
                            // Volumes go from 0..31 to 0..128: voice 1 gets 1 * 128 / 31 = 4,
                            // voice 31 gets 128 and voice 32 gets 0.
                            for (int v = 1; v <= n; ++v)
                                SDL_MixAudioFormat(s.mixed, s.sound.data() + 256 * (v - 1), AUDIO_U8, 256,
                                                   voice_volume(v) * SDL_MIX_MAXVOLUME / 31);
                        }});
    return list;
}

}  // namespace peers

#else

// Lets main() call this without a condition; the empty list just adds no SDL entries to the table.
std::vector<peers::Routine> peers::sdl_routines(const Inputs&) { return {}; }

#endif
