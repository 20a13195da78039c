/*
 * Builds the compression input from one seeded splitmix64 stream: a dictionary of 64 random
 * lowercase words of 3 to 9 letters, then sixteen 64 KiB chunks cycling through text, records and
 * random bytes. Every fill draws from the same generator in order, so changing one fill changes
 * every later chunk.
 */
#include "bench/cpu/compress_input.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "bench/cpu/splitmix.h"

namespace quorvalen {
namespace {

constexpr int DICTIONARY_WORDS = 64;
constexpr int WORDS_PER_LINE = 12;
constexpr uint64_t RECORD_BYTES = 32;

void fill_text(uint8_t* chunk, Splitmix64& draw, const std::vector<std::string>& words) {
  uint64_t at = 0;
  int counter = 0;
  while (at < COMPRESS_CHUNK_BYTES) {
    // The smaller of two draws favours the first words, as in real text.
    uint64_t first = draw.next() >> 58;
    uint64_t second = draw.next() >> 58;
    const std::string& word = words[std::min(first, second)];
    for (char letter : word) {
      if (at == COMPRESS_CHUNK_BYTES) return;
      chunk[at++] = static_cast<uint8_t>(letter);
    }
    if (at == COMPRESS_CHUNK_BYTES) return;
    if (++counter == WORDS_PER_LINE) {
      chunk[at++] = '\n';
      counter = 0;
    } else {
      chunk[at++] = ' ';
    }
  }
}

void fill_records(uint8_t* chunk, Splitmix64& draw) {
  uint8_t templ[RECORD_BYTES];
  for (uint8_t& digit : templ) digit = static_cast<uint8_t>('0' + draw.below(10));
  for (uint64_t record = 0; record < COMPRESS_CHUNK_BYTES / RECORD_BYTES; ++record) {
    uint8_t* out = chunk + record * RECORD_BYTES;
    std::copy(templ, templ + RECORD_BYTES, out);
    // All records of a chunk share one 32-digit template; the first eight bytes spell the record
    // number one byte at a time as letters, e.g. record 27 starts with B and seven As, and byte 20
    // gets a fresh digit.
    for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>('A' + ((record >> (8 * k)) & 255) % 26);
    out[20] = static_cast<uint8_t>('0' + draw.below(10));
  }
}

void fill_random(uint8_t* chunk, Splitmix64& draw) {
  for (uint64_t at = 0; at < COMPRESS_CHUNK_BYTES; at += 8) {
    uint64_t word = draw.next();
    for (int byte = 0; byte < 8; ++byte) chunk[at + byte] = static_cast<uint8_t>(word >> (8 * byte));
  }
}

}  // namespace

std::unique_ptr<uint8_t[]> make_compress_input() {
  std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[COMPRESS_INPUT_BYTES]);
  if (!input) return nullptr;
  Splitmix64 draw(COMPRESS_INPUT_SEED);
  std::vector<std::string> words(DICTIONARY_WORDS);
  for (std::string& word : words) {
    uint64_t length = 3 + draw.below(7);
    for (uint64_t i = 0; i < length; ++i) word.push_back(static_cast<char>('a' + draw.below(26)));
  }
  for (uint64_t c = 0; c < COMPRESS_INPUT_BYTES / COMPRESS_CHUNK_BYTES; ++c) {
    uint8_t* chunk = input.get() + c * COMPRESS_CHUNK_BYTES;
    // Chunks 0, 3, ..., 15 are text, six of them; records and random bytes get five chunks each.
    switch (c % 3) {
      case 0: fill_text(chunk, draw, words); break;
      case 1: fill_records(chunk, draw); break;
      default: fill_random(chunk, draw); break;
    }
  }
  return input;
}

}  // namespace quorvalen
