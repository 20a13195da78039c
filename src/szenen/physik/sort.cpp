/*
 * Sorts key/value pairs by three 7-bit digits, least significant first. Each pass counts digits
 * per chunk, sums the counts per digit, turns them into per-chunk starting slots and scatters into
 * the scratch arrays, which are then swapped with the caller's. Each step reads what the one
 * before it wrote, so the four steps of a pass run in this order.
 */
#include "szenen/physik/sort.h"

#include <algorithm>
#include <utility>

namespace quorvalen {
namespace {

constexpr uint32_t DIGITS = 128;

}  // namespace

void radix_sort_keys(SortScratch& scratch, Arbeiter& pool, std::vector<uint32_t>& keys, std::vector<uint32_t>& values) {
  const uint64_t n = keys.size();
  if (n == 0) return;
  // Aims for about eight chunks per thread, with no chunk below 256 or above 8192 keys. 100000
  // keys on 4 threads give q = 3125, so 32 chunks of 3125. 1000 keys give q = 31, so 4 chunks of
  // 256, the last holding 232.
  const uint64_t q = n / (8 * pool.threads());
  const uint64_t chunk = std::min<uint64_t>(q <= 256 ? 256 : q, 8192);
  const uint64_t chunks = (n + chunk - 1) / chunk;
  scratch.keys.resize(n);
  scratch.values.resize(n);
  scratch.histograms.resize(chunks * DIGITS);
  scratch.totals.resize(DIGITS);
  uint32_t* const counters = scratch.histograms.data();
  uint32_t* const totals = scratch.totals.data();

  // Shifts 0, 7 and 14 read bits 0 to 20, so key bits from 21 upward never affect the order.
  for (uint32_t shift = 0; shift <= 14; shift += 7) {
    const uint32_t* const in_keys = keys.data();
    const uint32_t* const in_values = values.data();
    uint32_t* const out_keys = scratch.keys.data();
    uint32_t* const out_values = scratch.values.data();
    auto digit = [shift](uint32_t key) { return (key >> shift) & (DIGITS - 1); };

    parallel_for(pool, chunks, [&](uint64_t first, uint64_t last) {
      for (uint64_t c = first; c < last; ++c) {
        uint32_t* row = counters + c * DIGITS;
        std::fill(row, row + DIGITS, 0u);
        const uint64_t end = std::min(n, (c + 1) * chunk);
        for (uint64_t i = c * chunk; i < end; ++i) ++row[digit(in_keys[i])];
      }
    });
    parallel_for(pool, DIGITS, [&](uint64_t first, uint64_t last) {
      for (uint64_t d = first; d < last; ++d) {
        uint32_t sum = 0;
        for (uint64_t c = 0; c < chunks; ++c) sum += counters[c * DIGITS + d];
        totals[d] = sum;
      }
    });
    // An exclusive prefix sum over the digits: totals[d] becomes the first output slot of digit d.
    // Counts 3, 0, 5 give 0, 3, 3.
    uint32_t running = 0;
    for (uint32_t d = 0; d < DIGITS; ++d) {
      const uint32_t count = totals[d];
      totals[d] = running;
      running += count;
    }
    // Within one digit, chunks get consecutive slot ranges in chunk order. Equal digits therefore
    // keep their input order however the chunks were shared among threads.
    parallel_for(pool, DIGITS, [&](uint64_t first, uint64_t last) {
      for (uint64_t d = first; d < last; ++d) {
        uint32_t offset = totals[d];
        for (uint64_t c = 0; c < chunks; ++c) {
          const uint32_t count = counters[c * DIGITS + d];
          counters[c * DIGITS + d] = offset;
          offset += count;
        }
      }
    });
    parallel_for(pool, chunks, [&](uint64_t first, uint64_t last) {
      for (uint64_t c = first; c < last; ++c) {
        uint32_t* row = counters + c * DIGITS;
        const uint64_t end = std::min(n, (c + 1) * chunk);
        for (uint64_t i = c * chunk; i < end; ++i) {
          // The post-increment gives the next key of the same digit in this chunk the following
          // slot.
          const uint32_t slot = row[digit(in_keys[i])]++;
          out_keys[slot] = in_keys[i];
          out_values[slot] = in_values[i];
        }
      }
    });
    // Swapping rather than copying makes this pass's output the next pass's input. After the third
    // pass the caller's vectors hold the sorted pairs, and the scratch keeps the older buffers.
    std::swap(keys, scratch.keys);
    std::swap(values, scratch.values);
  }
}

}  // namespace quorvalen
