// The kernels' inner steps and fixed data against published or hand-worked values.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "bench/cpu/aes_lanes.h"
#include "bench/cpu/branch_walk.h"
#include "bench/cpu/bucket_density.h"
#include "bench/cpu/chase_chain.h"
#include "bench/cpu/compress_input.h"
#include "bench/cpu/cpu_features.h"
#include "bench/cpu/fma_chains.h"
#include "bench/cpu/int_scalar_chain.h"
#include "bench/cpu/splitmix.h"
#include "bench/cpu/stream_pass.h"

namespace quorvalen {
namespace {

TEST(Splitmix, PublishedFirstOutputs) {
  Splitmix64 g(0);
  // Published first two outputs of SplitMix64 seeded with 0.
  EXPECT_EQ(g.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(g.next(), 0x6e789e6aa1b965f4ULL);
  // A number below n is the high half of output × n.
  Splitmix64 h(0);
  // Taking the high 64 bits of the 128-bit product maps the output into 0..n-1 without a division.
  EXPECT_EQ(h.below(10), static_cast<uint64_t>((static_cast<unsigned __int128>(0xe220a8397b1dcdafULL) * 10) >> 64));
}

TEST(IntScalarChain, EachRoundFeedsItsOutputBack) {
  // One round is the first output of a generator seeded with the chain value.
  uint64_t expected = 12345;
  // 4096 rounds, each seeding a fresh generator with the previous value and taking its first
  // output.
  for (int i = 0; i < 4096; ++i) expected = Splitmix64(expected).next();
  EXPECT_EQ(splitmix_chain(12345), expected);
}

TEST(BranchData, FirstWordIsTheFirstOutputLittleEndian) {
  auto data = make_branch_data();
  ASSERT_TRUE(data);
  // The first output is the finaliser applied to the seed plus the generator's increment
  // 0x9E3779B97F4A7C15.
  uint64_t first = splitmix_finalise(0x51554F5256414C45ULL + 0x9E3779B97F4A7C15ULL);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(data[i], static_cast<uint8_t>(first >> (8 * i)));
}

TEST(BranchWalk, EachWayUpdatesTheHash) {
  struct Case {
    uint64_t hash;
    uint8_t byte;
    uint64_t expected;
  };
  const uint64_t h = 0x0123456789ABCDEFULL;
  // Byte 8 takes the same update as byte 0 (add the byte), so the way is picked by the byte's low
  // three bits.
  for (const Case& c : std::vector<Case>{
           {1, 0, 1},
           {h, 8, h + 8},
           {h, 1, h - 3},
           {h, 2, h ^ (2ULL << 13)},
           {1, 3, (1ULL << 7) + 3},
           {h, 4, h * 5},
           {h, 5, std::rotl(h, 53) ^ 5},
           {h, 6, h ^ (6 * 0x9E3779B97F4A7C15ULL)},
           {h, 7, h + (h >> 11) + 7},
       }) {
    uint8_t window[1] = {c.byte};
    EXPECT_EQ(branch_walk(c.hash, window), c.expected) << int(c.byte);
  }
  std::vector<uint8_t> zeros(BRANCH_WINDOW_BYTES, 0);
  // Every zero byte takes way 0, which adds 0, so the hash stays 1 across the whole window.
  EXPECT_EQ(branch_walk(1, zeros), 1u);
}

TEST(FmaChains, EveryWidthSettlesAtHalfPerLane) {
  // 8 accumulators; each lane converges to 0.5.
  EXPECT_FLOAT_EQ(mul_add_chains_sse2(1.0f), 16.0f);
  if (has_avx2_fma()) {
    EXPECT_FLOAT_EQ(fma_chains_avx2(1.0f), 32.0f);
  }
  if (has_avx512f()) {
    EXPECT_FLOAT_EQ(fma_chains_avx512(1.0f), 64.0f);
  }
}

AesBlock hex_block(const char* hex) {
  AesBlock b;
  // Reads two hex digits per byte; the string must hold at least 32 digits.
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  return b;
}

TEST(AesLanes, MatchesTheStandardAndChainsEightLanes) {
  if (!has_aes()) GTEST_SKIP() << "no AES instructions";
  // FIPS-197, appendix C.1.
  EXPECT_EQ(
      aes128_encrypt(hex_block("000102030405060708090a0b0c0d0e0f"), hex_block("00112233445566778899aabbccddeeff")),
      hex_block("69c4e0d86a7b0430d8cdb78070b4c55a"));
  const AesBlock key = hex_block("2b7e151628aed2a6abf7158809cf4f3c");
  AesBlock block;
  block.fill(0x5A);
  AesBlock expected{};
  // Each of eight lanes starts from the block xored with its lane number and is encrypted 4096
  // times in a chain; the lanes' results are xored together.
  for (uint8_t lane = 0; lane < 8; ++lane) {
    AesBlock x = block;
    for (uint8_t& byte : x) byte ^= lane;
    for (int i = 0; i < 4096; ++i) x = aes128_encrypt(key, x);
    for (int i = 0; i < 16; ++i) expected[i] ^= x[i];
  }
  EXPECT_EQ(aes_lanes(key, block), expected);
}

TEST(CompressInput, ChunksOfTextRecordsAndRandomBytes) {
  auto input = make_compress_input();
  ASSERT_TRUE(input);
  // Text: lower-case words, a line feed after every twelfth.
  int words_in_line = 0;
  for (uint64_t i = 0; i < 4096; ++i) {
    uint8_t c = input[i];
    ASSERT_TRUE((c >= 'a' && c <= 'z') || c == ' ' || c == '\n') << i;
    if (c == ' ') ++words_in_line;
    if (c == '\n') {
      // Eleven spaces in a line mean twelve words before the line feed.
      EXPECT_EQ(words_in_line, 11);
      words_in_line = 0;
    }
  }
  // Records: first byte runs A..Z with the record number, second byte counts the 256s.
  const uint8_t* records = input.get() + 65536;
  EXPECT_EQ(records[0], 'A');
  EXPECT_EQ(records[32], 'B');
  EXPECT_EQ(records[26 * 32], 'A');
  EXPECT_EQ(records[255 * 32 + 1], 'A');
  EXPECT_EQ(records[256 * 32 + 1], 'B');
  EXPECT_TRUE(records[20] >= '0' && records[20] <= '9');
  // The third chunk is random: far from all letters or digits.
  int printable = 0;
  // Letters and digits span 75 of the 256 byte values, so random bytes land near 1200 of 4096, far
  // below 3000.
  for (uint64_t i = 131072; i < 131072 + 4096; ++i) printable += (input[i] >= '0' && input[i] <= 'z');
  EXPECT_LT(printable, 3000);
  // A second build gives the same bytes, so the input is deterministic.
  EXPECT_EQ(std::memcmp(input.get(), make_compress_input().get(), COMPRESS_INPUT_BYTES), 0);
}

TEST(ChaseChain, OneCycleThroughAllLines) {
  // 64,017 bytes hold 1000 whole 64-byte lines; the 17 extra bytes are not used.
  auto chain = build_chase_chain(64 * 1000 + 17);  // a partial line is left out
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->lines, 1000u);
  std::vector<bool> seen(chain->lines, false);
  uint64_t line = 0;
  for (uint64_t i = 0; i < chain->lines; ++i) {
    ASSERT_FALSE(seen[line]) << "line " << line << " visited twice";
    seen[line] = true;
    line = chain->words[line * CHAIN_WORDS_PER_LINE];
  }
  EXPECT_EQ(line, 0u);
  // 1,024 reads walk the same cycle.
  uint64_t walked = 0;
  for (int i = 0; i < 1024; ++i) walked = chain->words[walked * CHAIN_WORDS_PER_LINE];
  EXPECT_EQ(chase_pointers(*chain, 0), walked);
}

TEST(ChaseChain, RefusesSizesAboveEightGibibyte) {
  EXPECT_FALSE(build_chase_chain(8589934592ULL + 64).has_value());
  // 63 bytes is less than one line, so it is refused like an oversized request.
  EXPECT_FALSE(build_chase_chain(63).has_value());
}

TEST(BucketDensity, SpreadsWeightOverTime) {
  struct Case {
    std::vector<WeightedInterval> intervals;
    double span;
    uint64_t buckets;
    std::vector<double> expected;
  };
  // Values are weight per unit of time: in the fourth case, weights 1 + 3 over one bucket 2 wide
  // give 2. A point interval falls into the bucket that holds its time, and one at 3, past a span
  // of 2, counts nowhere.
  for (const Case& c : std::vector<Case>{
           {{{0, 2, 4}}, 2, 2, {2, 2}},
           {{{1, 1, 3}}, 2, 2, {0, 3}},
           {{{0, 2, 4}}, 0, 2, {2, 2}},          // span from the largest end
           {{{0, 1, 1}, {1, 2, 3}}, 2, 0, {2}},  // no buckets: one
           {{}, 0, 3, {0, 0, 0}},
           {{{3, 3, 5}}, 2, 2, {0, 0}},  // a point past the span
       }) {
    EXPECT_EQ(bucket_density(c.intervals, c.span, c.buckets), c.expected);
  }
}

TEST(StreamPass, KeepsTheStartingValues) {
  std::vector<double> a(1000, 1.0), b(1000, 2.0), c(1000, 0.0);
  // After 50 passes, `a` is still 1 and `b` and `c` hold the expected values to 1e-12.
  for (int pass = 0; pass < 50; ++pass) stream_pass(a.data(), b.data(), c.data(), a.size());
  EXPECT_NEAR(a[999], 1.0, 1e-12);
  EXPECT_NEAR(b[0], 0.4142135623730951, 1e-12);
  EXPECT_NEAR(c[500], 1.4142135623730951, 1e-12);
}

}  // namespace
}  // namespace quorvalen
