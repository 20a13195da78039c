#include "pow/sha256.h"

#include <gtest/gtest.h>

#include "pow/sha256_blocks.h"

#include <string>

namespace quorvalen {
namespace {

// Bytes (i * 7 + 3) mod 256, so the block borders are hit with non-trivial content.
std::string pattern(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * 7 + 3) % 256));
  return bytes;
}

struct KnownDigest {
  std::string input;
  const char* hex;
};

// Expected digests: FIPS 180-4 examples and python3 hashlib for the block-border lengths.
TEST(Sha256, MatchesKnownDigestsAcrossBlockBorders) {
  const KnownDigest cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {pattern(55), "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
      {pattern(56), "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
      {pattern(63), "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
      {pattern(64), "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
      {pattern(65), "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
      {pattern(1000), "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.input), c.hex) << "length " << c.input.size();
}

TEST(Sha256, PiecewiseAbsorbEqualsOneShot) {
  const std::string message = pattern(300);
  for (std::size_t cut : {0u, 1u, 31u, 63u, 64u, 65u, 128u, 299u}) {
    Sha256State state = sha256_start();
    sha256_absorb(state, std::string_view(message).substr(0, cut));
    Sha256State copy = state;  // a copied midstate must continue independently
    sha256_absorb(state, std::string_view(message).substr(cut));
    sha256_absorb(copy, std::string_view(message).substr(cut));
    EXPECT_EQ(sha256_finish(state), sha256_finish(copy));
    Sha256State whole = sha256_start();
    sha256_absorb(whole, message);
    EXPECT_EQ(sha256_finish(state), sha256_finish(whole)) << "cut at " << cut;
  }
}

// The digests above come from whichever block function this processor runs; both forms must
// agree on every block and keep a running chaining value across several blocks per call.
TEST(Sha256Blocks, TheExtensionsGiveWhatThePlainFunctionGives) {
  if (!sha256_extensions_present()) GTEST_SKIP() << "this processor has no SHA extensions";
  const std::string data = pattern(64 * 9);
  const auto* blocks = reinterpret_cast<const std::uint8_t*>(data.data());
  for (std::size_t count : {1u, 2u, 9u}) {
    std::array<std::uint32_t, 8> plain = sha256_start().chaining, extensions = plain;
    for (int pass = 0; pass < 3; ++pass) {
      sha256_blocks_plain(plain, blocks, count);
      sha256_blocks_extensions(extensions, blocks, count);
      EXPECT_EQ(extensions, plain) << count << " blocks, pass " << pass;
    }
  }
}

}  // namespace
}  // namespace quorvalen
