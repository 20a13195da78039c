#include "bench/cpu/chase_chain.h"

#include <algorithm>
#include <new>
#include <utility>

#include "bench/cpu/splitmix.h"
#include "plattform/fatal.h"

namespace quorvalen {

std::optional<ChaseChain> build_chase_chain(uint64_t bytes) {
  if (bytes > CHAIN_MAX_BYTES) return std::nullopt;
  ChaseChain chain;
  chain.lines = bytes / 64;
  // Line numbers are 32-bit words; 8 GiB gives 2^27 lines, so they always fit.
  if (chain.lines == 0) return std::nullopt;
  const uint64_t words = chain.lines * CHAIN_WORDS_PER_LINE;
  chain.words.reset(new (std::nothrow) uint32_t[words]);
  std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[chain.lines]);
  if (!chain.words || !order) return std::nullopt;
  // Zeroed by a loop: value-initialising the array would be a C library call in this object.
  std::fill(chain.words.get(), chain.words.get() + words, 0u);
  for (uint64_t i = 0; i < chain.lines; ++i) order[i] = static_cast<uint32_t>(i);
  Splitmix64 draw(CHAIN_SEED);
  for (uint64_t i = chain.lines - 1; i >= 1; --i) std::swap(order[i], order[draw.below(i + 1)]);
  for (uint64_t k = 0; k < chain.lines; ++k) {
    chain.words[order[k] * CHAIN_WORDS_PER_LINE] = order[(k + 1) % chain.lines];
  }
  return chain;
}

uint64_t chase_pointers(const ChaseChain& chain, uint64_t line) {
  if (line >= chain.lines) fatal_error("Zeigerkette: Zeile ausserhalb der Kette");
  const uint32_t* words = chain.words.get();
  uint32_t p = static_cast<uint32_t>(line);
  for (uint64_t i = 0; i < CHAIN_READS_PER_STEP; ++i) p = words[static_cast<uint64_t>(p) * CHAIN_WORDS_PER_LINE];
  return p;
}

}  // namespace quorvalen
