/*
 * Implements the SHA-256 compression twice: a plain loop over 64 rounds, and a form using the x86
 * SHA instructions that keeps the eight chaining words in two registers across all blocks of a
 * call. The extension form may only run after sha256_extensions_present() returned true; callers
 * choose once and then pass any number of consecutive 64-byte blocks.
 */
#include "pow/sha256_blocks.h"

#include <cpuid.h>
#include <immintrin.h>

namespace quorvalen {
namespace {

// Aligned to 16 bytes because the extension form reads four constants at a time with the aligned
// _mm_load_si128.
alignas(16) constexpr std::array<std::uint32_t, 64> ROUND_CONSTANTS = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n is between 2 and 25 at every call here, so neither shift reaches 32.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void compress_plain(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  // Expands the 16 message words into 64, each from four earlier words.
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = chaining[0], b = chaining[1], c = chaining[2], d = chaining[3];
  std::uint32_t e = chaining[4], f = chaining[5], g = chaining[6], h = chaining[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + ROUND_CONSTANTS[i] + w[i];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds' result is added to the chaining value, not written over it.
  chaining[0] += a;
  chaining[1] += b;
  chaining[2] += c;
  chaining[3] += d;
  chaining[4] += e;
  chaining[5] += f;
  chaining[6] += g;
  chaining[7] += h;
}

}  // namespace

void sha256_blocks_plain(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* blocks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) compress_plain(chaining, blocks + 64 * i);
}

bool sha256_extensions_present() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaf 1 reports SSSE3 and SSE4.1 in ecx, leaf 7 subleaf 0 reports SHA in ebx; a zero return
  // means the leaf is unavailable and counts as absent.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0, sse41 = (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

// The instructions work on the chaining words in the pairs (a, b, e, f) and (c, d, g, h), each
// register holding them from the high lane down; each sha256rnds2 does two rounds.
__attribute__((target("sha,sse4.1,ssse3"))) void sha256_blocks_extensions(std::array<std::uint32_t, 8>& chaining,
                                                                          const std::uint8_t* blocks,
                                                                          std::size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chaining.data()));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chaining.data() + 4));
  // From memory order a, b, c, d and e, f, g, h, these shuffles and the alignr and blend build the
  // (a, b, e, f) and (c, d, g, h) registers sha256rnds2 works on.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (std::size_t block = 0; block < count; ++block) {
    const std::uint8_t* data = blocks + 64 * block;
    const __m128i abef_before = abef, cdgh_before = cdgh;
    __m128i schedule[4];
    // Sixteen groups of four rounds; schedule is a ring of four registers in which slot group % 4
    // holds w[4g..4g+3] once computed.
    for (int group = 0; group < 16; ++group) {
      __m128i& words = schedule[group % 4];
      if (group < 4) {
        // The byte_swap shuffle makes each lane a big-endian word, matching load_be32.
        words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
      } else {
        // w[i-16..i-13] in words; w[i-7..i-4] straddles the two groups before the last.
        const __m128i& next = schedule[(group + 1) % 4];
        const __m128i& third = schedule[(group + 2) % 4];
        const __m128i& last = schedule[(group + 3) % 4];
        // msg1 adds the sigma0 part from words and next, the alignr adds w[i-7..i-4], and msg2
        // with last supplies the sigma1 part, giving w[4g..4g+3] in place of w[4g-16..4g-13].
        words = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(words, next), _mm_alignr_epi8(last, third, 4)),
                                     last);
      }
      __m128i round_input =
          _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(ROUND_CONSTANTS.data() + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, round_input);
      // sha256rnds2 uses the two low words of its input; the 0x0E shuffle moves words 2 and 3 down
      // for the second pair of rounds.
      round_input = _mm_shuffle_epi32(round_input, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, round_input);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the register arrangement so chaining is stored back in plain a..h order.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chaining.data()), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chaining.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace quorvalen
