#include "host/frame_image.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>
#if defined(__x86_64__)
#define TWL_HOST_X86 1
#define TWL_HOST_AVX2 __attribute__((target("avx2")))
#else
#define TWL_HOST_X86 0
#endif

namespace host {

namespace {

constexpr size_t kPixelBytes = 64000;
constexpr size_t kDacBytes = 768;
constexpr size_t kTextBytes = kTextCols * kTextRows * 2;
constexpr size_t kFontBytes = 256 * 8;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the running hash in h, so chained calls give the same value as one call over the joined
// regions.
uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// The word hash: eight 64-bit lanes, lane j taking words j, j+8, j+16, ...
// (little-endian). A word w is XORed with its lane's key, which steps by a
// constant every 64 bytes (so the same words in other places add up to
// another sum); the key-mixed word's two 32-bit halves are multiplied, and
// the product and w with its halves swapped are added to the lane. Each
// step is one vector multiply and a few adds, and the lanes never wait on
// each other: the hash runs at about the speed the bytes can be read. The
// last step takes the rest padded with zeros; the length and the lanes are
// mixed at the end. The same values on every processor: the vector width
// only decides how many lanes one instruction carries.
constexpr uint64_t kKeys[8] = {0x7ad98a70a603e9e1, 0x46f7c9eab38cf45b, 0x4935b675f5010841, 0x12ee52d232477961,
                               0x4120ac1510bc09c5, 0x8a20d9bfd30288e7, 0x40bee3855543db2b, 0xd58af9595f53f301};
constexpr uint64_t kKeyStep = 0x672490e5d09b0bf1, kMix = 0x3f725d532eef070f;

// Adds `steps` of 64 bytes from p to the lanes' sums.
using TakeWords = void (*)(uint64_t (&sum)[8], uint64_t (&key)[8], const uint8_t* p, size_t steps);

// What two lanes' words add to them; steps their key.
inline __m128i word_step(__m128i& key, const uint8_t* p) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), x = _mm_xor_si128(w, key);
    key = _mm_add_epi64(key, _mm_set1_epi64x(int64_t(kKeyStep)));
    return _mm_add_epi64(_mm_mul_epu32(x, _mm_srli_epi64(x, 32)), _mm_shuffle_epi32(w, 0xB1));
}

void take_words_128(uint64_t (&sum)[8], uint64_t (&key)[8], const uint8_t* p, size_t steps) {
    __m128i s[4], k[4];
    std::memcpy(s, sum, 64);
    std::memcpy(k, key, 64);
    for (; steps; --steps, p += 64)
        for (int j = 0; j < 4; ++j) s[j] = _mm_add_epi64(s[j], word_step(k[j], p + 16 * j));
    std::memcpy(sum, s, 64);
    std::memcpy(key, k, 64);
}

#if TWL_HOST_X86
// The same four lanes at a time.
TWL_HOST_AVX2 inline __m256i word_step(__m256i& key, const uint8_t* p) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), x = _mm256_xor_si256(w, key);
    key = _mm256_add_epi64(key, _mm256_set1_epi64x(int64_t(kKeyStep)));
    return _mm256_add_epi64(_mm256_mul_epu32(x, _mm256_srli_epi64(x, 32)), _mm256_shuffle_epi32(w, 0xB1));
}

TWL_HOST_AVX2 void take_words_256(uint64_t (&sum)[8], uint64_t (&key)[8], const uint8_t* p, size_t steps) {
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum)),
            s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + 4)),
            k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key)),
            k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + 4));
    for (; steps; --steps, p += 64) {
        s0 = _mm256_add_epi64(s0, word_step(k0, p));
        s1 = _mm256_add_epi64(s1, word_step(k1, p + 32));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum), s0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + 4), s1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(key), k0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(key + 4), k1);
    _mm256_zeroupper();
}
#endif

const TakeWords take_words_here = [] {
#if TWL_HOST_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return take_words_256;
#endif
    return take_words_128;
}();

uint64_t finish(uint64_t h) {
    h ^= h >> 31;
    h *= kMix;
    return h ^ h >> 29;
}

uint64_t word_hash(uint64_t seed, const uint8_t* p, size_t n) {
    uint64_t sum[8], key[8];
    for (int j = 0; j < 8; ++j) sum[j] = seed, key[j] = kKeys[j];
    take_words_here(sum, key, p, n / 64);
    if (const size_t done = n / 64 * 64; done < n) {
        uint8_t last[64] = {};
        std::memcpy(last, p + done, n - done);
        take_words_here(sum, key, last, 1);
    }
    uint64_t h = finish(n ^ kMix);
    for (uint64_t l : sum) h = finish(h ^ l);
    return h;
}

// A null source gives null and leaves the old bytes in `to`.
const uint8_t* copy_into(std::vector<uint8_t>& to, const uint8_t* from, size_t n) {
    if (!from) return nullptr;
    to.assign(from, from + n);
    return to.data();
}

}  // namespace

// Components must be 0 to 63: 64 would become 260 in dac8 and spill into the colour beside it.
std::array<uint32_t, 256> dac_colours(const uint8_t* dac) {
    std::array<uint32_t, 256> c;
    for (int i = 0; i < 256; ++i) c[i] = dac8(dac[i * 3]) << 16 | dac8(dac[i * 3 + 1]) << 8 | dac8(dac[i * 3 + 2]);
    return c;
}

void render_graphics(const uint8_t* pixels, const uint8_t* dac, uint32_t* out, int pitch) {
    const std::array<uint32_t, 256> colour = dac_colours(dac);
    for (int y = 0; y < kGraphicsHeight; ++y, out += pitch, pixels += kGraphicsWidth)
        for (int x = 0; x < kGraphicsWidth; ++x) out[x] = colour[pixels[x]];
}

void render_text(const pc::Frame& frame, uint32_t* out, int pitch, bool cursor) {
    const std::array<uint32_t, 256> colour = dac_colours(frame.dac);
    for (int row = 0; row < kTextRows; ++row) {
        for (int col = 0; col < kTextCols; ++col) {
            const uint8_t* cell = frame.text + (row * kTextCols + col) * 2;
            const uint8_t ch = cell[0], attr = cell[1];
            const uint8_t* glyph = frame.font + ch * 8;
            const uint32_t fg = colour[attr & 0x0F], bg = colour[attr >> 4 & 0x07];
            const bool underline = cursor && row == frame.cursor_row && col == frame.cursor_col;
            uint32_t* cell_out = out + size_t(row) * 16 * pitch + col * 8;
            for (int gy = 0; gy < 8; ++gy) {
                const uint8_t bits = underline && gy == 7 ? 0xFF : glyph[gy];
                uint32_t* line = cell_out + size_t(gy) * 2 * pitch;
                for (int gx = 0; gx < 8; ++gx) line[gx] = bits & (0x80 >> gx) ? fg : bg;
                std::memcpy(line + pitch, line, 8 * sizeof(uint32_t));
            }
        }
    }
}

Picture render(const pc::Frame& frame) {
    Picture p;
    p.width = frame.text_mode ? kTextWidth : kGraphicsWidth;
    p.height = frame.text_mode ? kTextHeight : kGraphicsHeight;
    p.rgb.resize(size_t(p.width) * p.height);
    if (frame.text_mode)
        render_text(frame, p.rgb.data(), p.width);
    else
        render_graphics(frame.pixels, frame.dac, p.rgb.data(), p.width);
    return p;
}

uint64_t frame_hash(const pc::Frame& frame) {
    if (frame.text_mode) return word_hash(word_hash(0, frame.text, kTextBytes), frame.dac, 16 * 3);
    return word_hash(word_hash(0, frame.pixels, kPixelBytes), frame.dac, kDacBytes);
}

uint64_t frame_hash_fnv1a(const pc::Frame& frame) {
    if (frame.text_mode) return fnv1a(fnv1a(kFnvOffset, frame.text, kTextBytes), frame.dac, 16 * 3);
    return fnv1a(fnv1a(kFnvOffset, frame.pixels, kPixelBytes), frame.dac, kDacBytes);
}

// For 320x200 at 4:3 in 1920x1080, unit_h is 240 and the scale min(6, 4) = 4, giving 1280x960 at
// (320, 60). The scale stays at least 1, so a smaller output gets negative offsets.
ScreenRect fit_screen(int out_w, int out_h, int pic_w, int pic_h, bool aspect_4_3) {
    const int unit_h = aspect_4_3 ? pic_h * 6 / 5 : pic_h;  // 200 lines on a 4:3 area of 240
    const int scale = std::max(1, std::min(out_w / pic_w, out_h / unit_h));
    const int w = pic_w * scale, h = unit_h * scale;
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScreenRect fit_text_screen(int out_w, int out_h, bool aspect_4_3) {
    const ScreenRect whole = fit_screen(out_w, out_h, kTextWidth, kTextHeight, aspect_4_3);
    if (whole.w >= 2 * kTextWidth) return whole;
    // At 1024x768 the whole multiple is only 1: 4:3 then takes 256 steps and fills the output, 8:5
    // takes 128 steps for 1024x640 at y 64.
    const int a = aspect_4_3 ? 4 : 8, b = aspect_4_3 ? 3 : 5;  // the shape, in whole steps
    const int steps = std::max(1, std::min(out_w / a, out_h / b));
    const int w = steps * a, h = steps * b;
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    // A frame without a DAC equals nothing, not even another such frame.
    if (a.text_mode != b.text_mode || !a.dac || !b.dac) return false;
    if (a.text_mode) return std::memcmp(a.text, b.text, kTextBytes) == 0 && std::memcmp(a.dac, b.dac, 16 * 3) == 0;
    return std::memcmp(a.pixels, b.pixels, kPixelBytes) == 0 && std::memcmp(a.dac, b.dac, kDacBytes) == 0;
}

std::string text_lines(const uint8_t* text) {
    std::string all;
    all.reserve(kTextRows * (kTextCols + 1));
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int col = 0; col < kTextCols; ++col) {
            const uint8_t ch = text[(row * kTextCols + col) * 2];
            line += ch == 0 ? ' ' : char(ch);
        }
        // On a blank line the search gives npos, and adding 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        all += line;
        all += '\n';
    }
    return all;
}

void FrameCopy::assign(const pc::Frame& frame) {
    // Brings the source's pointers along with the plain fields; all four must be replaced below,
    // or the copy would still point into the source's memory.
    frame_ = frame;
    frame_.pixels = copy_into(pixels_, frame.pixels, kPixelBytes);
    frame_.dac = copy_into(dac_, frame.dac, kDacBytes);
    frame_.text = copy_into(text_, frame.text, kTextBytes);
    frame_.font = copy_into(font_, frame.font, kFontBytes);
}

}  // namespace host
