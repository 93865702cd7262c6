#include "sound/mixer.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "core/cpu_features.h"
#include "core/state.h"
#include "pc/machine.h"
#include "sound/card.h"

namespace twl {

namespace {

constexpr int kBlock = 256;

// Whole logical pages of a slot mapped into physical pages 0..3, leaving the
// window page record alone: the mapping is put back when the handler ends.
void map_slot(const State& s, uint16_t slot) {
    pc::Ems& ems = machine().ems();
    uint16_t first = uint16_t(s.first_sound_page + 4 * (slot - 1));
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, uint16_t(first + k), s.page_handle);
}

// The vector kernels work the table's rule out instead of reading it: entry (s, v) less
// 128 is q = (s - 128) * v / 31 rounded half away from zero, that is
// (2|n| + 31) / 62 with n's sign for n = (s - 128) * v, and for the
// dividends here (at most 7,967) x / 62 is (x * 8457) >> 19 exactly.
using MixVoice = void (*)(int16_t* acc, const uint8_t* samples, const int16_t* column, int volume);

void mix_plain(int16_t* acc, const uint8_t* samples, const int16_t* column, int) { mix_voice(acc, samples, column); }

TWL_TARGET_SSE41 void mix_sse41(int16_t* acc, const uint8_t* samples, const int16_t*, int volume) {
    const __m128i v = _mm_set1_epi16(int16_t(volume)), centre = _mm_set1_epi16(128), half = _mm_set1_epi16(31),
                  m = _mm_set1_epi16(8457);
    for (int i = 0; i < kBlock; i += 8) {
        const __m128i s = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i)));
        const __m128i n = _mm_mullo_epi16(_mm_sub_epi16(s, centre), v), a = _mm_abs_epi16(n);
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(a, a), half), m), 3);
        __m128i* at = reinterpret_cast<__m128i*>(acc + i);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_sign_epi16(q, n)));
    }
}

#if TWL_X86
TWL_TARGET_AVX2 void mix_avx2(int16_t* acc, const uint8_t* samples, const int16_t*, int volume) {
    const __m256i v = _mm256_set1_epi16(int16_t(volume)), centre = _mm256_set1_epi16(128), half = _mm256_set1_epi16(31),
                  m = _mm256_set1_epi16(8457);
    for (int i = 0; i < kBlock; i += 16) {
        const __m256i s = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
        const __m256i n = _mm256_mullo_epi16(_mm256_sub_epi16(s, centre), v), a = _mm256_abs_epi16(n);
        const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(a, a), half), m), 3);
        __m256i* at = reinterpret_cast<__m256i*>(acc + i);
        _mm256_storeu_si256(at, _mm256_add_epi16(_mm256_loadu_si256(at), _mm256_sign_epi16(q, n)));
    }
}
#endif

const MixVoice mix_here = pick_kernel<MixVoice>({{Isa::plain, mix_plain},
                                                 {Isa::sse41, mix_sse41},
#if TWL_X86
                                                 {Isa::avx2, mix_avx2}
#endif
});

void mix_voices(State& s) {
    pc::Memory& mem = machine().memory();
    for (int v = 1; v <= s.voice_count; ++v) {
        const Voice& voice = s.voices[v];
        if (voice.slot == 0) continue;
        map_slot(s, voice.slot);
        const int volume = voice.volume & 31;
        mix_at_volume(s.mix_accumulator, mem.span(s.window_seg, voice.position, kBlock), s.volume_columns[volume], volume);
    }
}

// The end rule: a sound has ended once the block just mixed started past its
// end, or was the slot's last block.
void advance_voices(State& s) {
    for (int v = s.voice_count; v >= 1; --v) {
        Voice& voice = s.voices[v];
        if (voice.slot == 0) continue;
        if (voice.position == 0xFF00 || int32_t(voice.position) > s.sound_end[voice.slot]) {
            if (voice.loop != 0) {
                voice.position = 0;
            } else {
                voice.slot = 0;
                --s.active_voices;
            }
        } else {
            voice.position = uint16_t(voice.position + kBlock);
        }
    }
}

// Plain vector stores: a memset of the 512 bytes compiles to rep stosq, whose
// start-up costs more than the stores (and varies with where the code lands).
// The empty asm keeps the compiler from turning the loop back into one.
void clear_accumulator(int16_t* acc) {
    for (int i = 0; i < kBlock; i += 32) {
        for (int k = 0; k < 32; k += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + i + k), _mm_setzero_si128());
        asm("" ::: "memory");
    }
}

}  // namespace

void mix_at_volume(int16_t* acc, const uint8_t* samples, const int16_t* column, int volume) {
    mix_here(acc, samples, column, volume);
}

void mix_voice(int16_t* __restrict acc, const uint8_t* __restrict samples, const int16_t* __restrict column) {
    for (int i = 0; i < kBlock; ++i) acc[i] = int16_t(acc[i] + column[samples[i]]);
}

// acc + 128 stays within 16 bits (32 voices add at most 32 * 128 either
// way), so the saturating pack is the clamp.
void finish_block(const int16_t* acc, uint8_t* block) {
    const __m128i centre = _mm_set1_epi16(128);
    for (int i = 0; i < kBlock; i += 16) {
        const __m128i a = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i)), centre);
        const __m128i b = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 8)), centre);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), _mm_packus_epi16(a, b));
    }
}

void sound_interrupt() {
    State& s = state();
    pc::Machine& m = machine();
    m.in(uint16_t(s.sb_base + 0x0E));  // acknowledges the card's interrupt
    // First: the card is already playing the buffer again from its start.
    std::memcpy(dma_buffer(), s.next_block, kBlock);
    m.out(0x20, 0x20);  // end of interrupt
    m.ems().save_mapping(s.page_handle);
    clear_accumulator(s.mix_accumulator);
    if (s.active_voices != 0) {
        mix_voices(s);
        advance_voices(s);
    }
    finish_block(s.mix_accumulator, s.next_block);
    m.ems().restore_mapping(s.page_handle);
}

}  // namespace twl
