#include "pow/proof_of_work.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalen {
namespace {

TEST(LeadingZeroBits, CountsFromTheMostSignificantBitOfTheFirstByte) {
  Sha256Digest digest{};
  EXPECT_EQ(leading_zero_bits(digest), 256u);
  digest[1] = 0x1f;
  EXPECT_EQ(leading_zero_bits(digest), 11u);
  digest[0] = 0x80;
  EXPECT_EQ(leading_zero_bits(digest), 0u);
}

// Expected counters found with python3 hashlib over nonce + payload digest + str(counter).
TEST(SolvePow, FindsTheSameFirstCounterAsAPlainSearch) {
  const std::string nonce = "0123456789abcdefABCDEF0123456789";
  const std::string payload = sha256_hex("[]");
  ASSERT_EQ(payload, "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
  const struct {
    std::uint32_t bits;
    std::uint64_t counter;
  } cases[] = {{0, 0}, {1, 0}, {8, 44}, {14, 10249}, {17, 35512}};
  for (const auto& c : cases) {
    const auto found = solve_pow(nonce, payload, c.bits);
    ASSERT_TRUE(found.has_value()) << c.bits;
    EXPECT_EQ(*found, c.counter) << c.bits << " bits";
    // The midstate is only a shortcut: hashing everything in one piece agrees.
    Sha256State whole = sha256_start();
    sha256_absorb(whole, nonce + payload + std::to_string(*found));
    EXPECT_GE(leading_zero_bits(sha256_finish(whole)), c.bits);
  }
}

}  // namespace
}  // namespace quorvalen
