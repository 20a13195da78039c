/*
 * Checks the run-id helpers: id_from_bytes turns each of ID_LENGTH bytes into one character,
 * random_id draws fresh ids, and is_valid_run_id accepts only the exact 26-character upper-case
 * form.
 */
#include "util/ids.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvalen {
namespace {

TEST(RandomId, UsesTheLowFiveBitsOfEachByte) {
  std::array<unsigned char, ID_LENGTH> bytes{};
  // 0x20 has its low five bits clear, so every byte left alone maps to index 0, the character '0'.
  bytes.fill(0x20);
  // 0x3F and 0xFF both keep 31 after masking and both give 'Z': the high bits never matter.
  bytes[1] = 0x3F;
  bytes[2] = 0xFF;
  // 0x41 masks to 1, giving '1'.
  bytes[3] = 0x41;
  bytes[4] = 0x12;  // 18 -> "J": the alphabet skips I
  EXPECT_EQ(id_from_bytes(bytes), "0ZZ1J000000000000000000000");
}

TEST(RandomId, FreshIdsAreValidAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id = random_id();
    EXPECT_TRUE(is_valid_run_id(id)) << id;
    seen.insert(id);
  }
  // Fifty distinct entries in the set mean none of the fifty ids repeated.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(IsValidRunId, RefusesEverythingButTheExactForm) {
  const std::string valid = "01HZX3K9QW7R5T2V8M4N6P0A1B";
  ASSERT_TRUE(is_valid_run_id(valid));
  const std::string refused[] = {
      valid.substr(0, 25),
      valid + "C",
      "01hzx3k9qw7r5t2v8m4n6p0a1b",
      "01HZX3K9QW7R5T2V8M4N6P0AOB",
      "01HZX3K9QW7R5T2V8M4N6P0AIB",
      "01HZX3K9QW7R5T2V8M4N6P0ALB",
      "01HZX3K9QW7R5T2V8M4N6P0AUB",
      valid.substr(0, 25) + " ",
      valid.substr(0, 25) + "\n",
      valid.substr(0, 24) + "\xC3\x84",  // 26 bytes, not ASCII
      "",
  };
  for (const std::string& text : refused) EXPECT_FALSE(is_valid_run_id(text)) << text;
}

}  // namespace
}  // namespace quorvalen
