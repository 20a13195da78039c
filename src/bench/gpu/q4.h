// gpu_q4: a matrix of 4-bit weights in blocks of 32 with a 16-bit float scale each, times a
// float vector, large enough that the card reads it from its memory. The card's first rows
// are checked against the same product computed on the processor.
#pragma once

#include <cstdint>
#include <string>

#include "bench/gpu/gpu_kern.h"

namespace quorvalen {

inline constexpr uint32_t Q4_COLUMNS = 8192;
inline constexpr uint32_t Q4_BLOCKS_PER_ROW = 256;

struct Q4Geometry {
  uint32_t rows = 0;
  uint32_t threads_per_row_group = 0;  // T
  uint32_t rows_per_workgroup = 0;
  uint64_t data_bytes = 0;  // rows × 4608 + 32768
  uint32_t workgroups = 0;
};

// Rows for a card with workgroup size W and these limits, or the reason it holds too little.
Ergebnis<Q4Geometry> q4_geometry(uint32_t workgroup_size, const WGPULimits& limits);

// Word i of the data buffer of a matrix with `rows` rows.
uint32_t q4_data_word(uint64_t i, uint32_t rows);

struct Q4Reference {
  double value = 0;
  double magnitude = 0;  // sum of the terms' absolute values
};
// Row `row` of the product in 64-bit floats, from the same data the card gets.
Q4Reference q4_reference_row(uint32_t rows, uint32_t row);

// "" when the card's value matches the reference, else the drop text for that row.
std::string q4_row_mismatch(uint32_t row, float card_value, const Q4Reference& reference);

Ergebnis<KernBox> new_gpu_q4_kernel(const LaborKarte& card, const GpuKernelRow& row);

}  // namespace quorvalen
