/*
 * Encrypts with AES-128 through the processor's AES instructions: expand_key builds the eleven
 * round keys once per call, aes_lanes runs eight lanes of chained encryptions interleaved round by
 * round and folds them with XOR, and aes128_encrypt does one block with the same schedule. The AES
 * intrinsics are used only inside functions marked with the aes target, so callers must check
 * has_aes() first.
 */
#include "bench/cpu/aes_lanes.h"

#include <immintrin.h>

namespace quorvalen {
namespace {

struct RoundKeys {
  __m128i k[11];
  const __m128i& operator[](int i) const { return k[i]; }
  __m128i& operator[](int i) { return k[i]; }
};

template <int ROUND_CONSTANT>
__attribute__((target("aes,sse2"))) __m128i next_round_key(__m128i key) {
  // The assist's top word is SubWord(RotWord) of the key's top word XOR the round constant, and
  // shuffle 0xFF broadcasts it to all four words; the three shift-and-XOR steps make each word the
  // XOR of itself and every lower word, as the AES-128 schedule requires.
  __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(key, ROUND_CONSTANT), 0xFF);
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

__attribute__((target("aes,sse2"))) RoundKeys expand_key(const AesBlock& key) {
  RoundKeys k;
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.data()));
  // 0x01 to 0x36 are the ten AES-128 round constants, one per round key.
  k[1] = next_round_key<0x01>(k[0]);
  k[2] = next_round_key<0x02>(k[1]);
  k[3] = next_round_key<0x04>(k[2]);
  k[4] = next_round_key<0x08>(k[3]);
  k[5] = next_round_key<0x10>(k[4]);
  k[6] = next_round_key<0x20>(k[5]);
  k[7] = next_round_key<0x40>(k[6]);
  k[8] = next_round_key<0x80>(k[7]);
  k[9] = next_round_key<0x1B>(k[8]);
  k[10] = next_round_key<0x36>(k[9]);
  return k;
}

AesBlock to_block(__m128i value) {
  AesBlock out;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), value);
  return out;
}

}  // namespace

__attribute__((target("aes,sse2"))) AesBlock aes_lanes(const AesBlock& key, const AesBlock& block) {
  const RoundKeys k = expand_key(key);
  const __m128i start = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data()));
  // Every loop is fully unrolled, so the lanes stay in registers and never wait on the stack.
  __m128i lane[AES_LANES];
#pragma GCC unroll 8
  // Lane i differs from the block only by i in every byte, e.g. lane 3 is the block with each byte
  // XORed with 3, so no two lanes start from the same input.
  for (uint64_t i = 0; i < AES_LANES; ++i) lane[i] = _mm_xor_si128(start, _mm_set1_epi8(static_cast<char>(i)));
  // Each pass is one full encryption whose output feeds the next, so a lane is 4,096 dependent
  // encryptions.
  for (uint64_t n = 0; n < AES_ROUNDS_PER_LANE; ++n) {
    // Round by round across the lanes, so eight encryptions are in flight at once.
#pragma GCC unroll 8
    for (uint64_t i = 0; i < AES_LANES; ++i) lane[i] = _mm_xor_si128(lane[i], k[0]);
#pragma GCC unroll 9
    for (int r = 1; r < 10; ++r) {
#pragma GCC unroll 8
      for (uint64_t i = 0; i < AES_LANES; ++i) lane[i] = _mm_aesenc_si128(lane[i], k[r]);
    }
#pragma GCC unroll 8
    for (uint64_t i = 0; i < AES_LANES; ++i) lane[i] = _mm_aesenclast_si128(lane[i], k[10]);
  }
  __m128i result = lane[0];
#pragma GCC unroll 8
  for (uint64_t i = 1; i < AES_LANES; ++i) result = _mm_xor_si128(result, lane[i]);
  return to_block(result);
}

__attribute__((target("aes,sse2"))) AesBlock aes128_encrypt(const AesBlock& key, const AesBlock& block) {
  const RoundKeys k = expand_key(key);
  __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data())), k[0]);
  for (int r = 1; r < 10; ++r) state = _mm_aesenc_si128(state, k[r]);
  return to_block(_mm_aesenclast_si128(state, k[10]));
}

}  // namespace quorvalen
