/*
 * Builds and checks the gpu_q4 kernel. q4_data_word derives every 32-bit word of one data buffer
 * from a hash of its index: the 4-bit weights come first, then the block scales, then the input
 * vector. q4_geometry picks how many rows fit the card's limits, and the buffer is filled word by
 * word. One validation dispatch's first eight row results are then compared with q4_reference_row,
 * which recomputes those rows in doubles from the same words. Only if they match is the timed
 * kernel, sharing that buffer, handed to calibration.
 */
#include "bench/gpu/q4.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/gpu/compute_kernels.h"

namespace quorvalen {
namespace {

constexpr uint32_t SEED = 0x51554F52;
constexpr uint64_t BYTES_PER_ROW = 4608;  // 256 blocks of 16 bytes of weights and 2 of scale
constexpr uint64_t INPUT_BYTES = Q4_COLUMNS * 4;
constexpr uint64_t MIB = 1024 * 1024;
constexpr uint32_t MOST_ROWS = 57344;

struct Mixed {
  uint32_t b;  // before the last step
  uint32_t c;  // the finaliser's result
};

// Hashes a word index into two values, so the card's data and the reference agree for any index: c
// supplies weight and scale bits, and b supplies the input floats.
Mixed mix(uint64_t i) {
  uint32_t y = static_cast<uint32_t>(i * 0x9E3779B9u) ^ SEED;
  uint32_t a = (y ^ (y >> 16)) * 0x85EBCA6Bu;
  uint32_t b = (a ^ (a >> 13)) * 0xC2B2AE35u;
  return {b, b ^ (b >> 16)};
}

float input_value(uint32_t column, uint32_t rows) {
  return std::bit_cast<float>(q4_data_word(static_cast<uint64_t>(rows) * 1152 + column, rows));
}

// The block's scale as the card reads it: 1 + m / 1024 from the half's 10 low bits.
double block_scale(uint64_t block, uint32_t rows) {
  // Two scales share one word: block 5 reads the high half of word rows × 1024 + 2.
  uint32_t word = q4_data_word(static_cast<uint64_t>(rows) * 1024 + block / 2, rows);
  uint32_t half = (block & 1) ? word >> 16 : word & 0xFFFF;
  return 1.0 + static_cast<double>(half & 0x3FF) / 1024.0;
}

// A value that is no number reads "NaN" whatever its sign bit, as in every other text.
std::string shortest_fixed(double value) {
  if (std::isnan(value)) return "NaN";
  char text[400];
  // With no precision given, to_chars writes the shortest fixed text that reads back to the same
  // double; 400 characters hold even the largest finite double written out.
  auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

// One decimal and an unpadded exponent: 2.3e-3, 1.0e-2.
std::string short_exponent(double value) {
  if (std::isnan(value)) return "NaN";
  char text[64];
  std::snprintf(text, sizeof text, "%.1e", value);
  std::string s(text);
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  // Leading zeros go but one digit stays. 0.0023 prints as 2.3e-03 and becomes 2.3e-3, and zero
  // prints as 0.0e+00 and becomes 0.0e0; a plus sign is dropped. Infinity has no 'e' and is
  // returned as printed.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

Ergebnis<ComputeKernel> build_q4_kernel(const gpu::Device& device, uint32_t w, const Q4Geometry& g,
                                        std::shared_ptr<gpu::Buffer> data) {
  std::string code =
      fill_placeholder(kernel_text("shaders/gpu_q4.wgsl"), "{T}", std::to_string(g.threads_per_row_group));
  // These are the word offsets of the scales and of the input, rows × 1024 and rows × 1152,
  // divided by four.
  const uint32_t offs = g.rows * 256;
  const uint32_t offx = g.rows * 288;
  ComputeBuild build{"quorvalen-gpu-q4",
                     "bind-q4",
                     fill_workgroup_size(code, w),
                     g.rows < 5 ? 16u : static_cast<uint64_t>(g.rows) * 4,
                     UniformP{{Q4_BLOCKS_PER_ROW, offs, offx, g.rows}, {}},
                     std::move(data),
                     g.workgroups};
  return build_compute(device, std::move(build));
}

}  // namespace

// For R rows, words below R × 1024 are weights, four words of 32 nibbles per block, and the next R
// × 128 words hold one 16-bit scale per block. Every later word is an input float. Scale words
// keep only the 10 low bits of each half from the hash and take bits 10 to 15 from the constant.
// Input floats scale 24 bits of b into [-1, 1).
uint32_t q4_data_word(uint64_t i, uint32_t rows) {
  Mixed m = mix(i);
  const uint64_t weights = static_cast<uint64_t>(rows) * 1024;
  const uint64_t scales_end = static_cast<uint64_t>(rows) * 1152;
  if (i < weights) return m.c;
  if (i < scales_end) return (m.c & 0x03FF0000u) | (m.c & 0x000003FFu) | 0x3C003C00u;
  float input = static_cast<float>(static_cast<double>((m.b >> 8) ^ (m.b >> 24)) * 0x1p-24 * 2.0 - 1.0);
  return std::bit_cast<uint32_t>(input);
}

// Example: W = 256, 65535 workgroups per dimension and a 128 MiB bound. T is 16 and 64 rows fill a
// workgroup; the product is capped at 57344 rows. Seven steps of 4096 rows reach 28672 rows, or
// 132,153,344 bytes, which fits and is a multiple of 64. That is above 64 MiB of weights and gives
// 448 workgroups.
Ergebnis<Q4Geometry> q4_geometry(uint32_t w, const WGPULimits& limits) {
  Q4Geometry g;
  g.threads_per_row_group = std::min(w, 16u);
  g.rows_per_workgroup = (w / g.threads_per_row_group) * 4;
  const uint64_t bound = std::min(limits.maxStorageBufferBindingSize, limits.maxBufferSize);
  uint64_t product =
      static_cast<uint64_t>(std::max(limits.maxComputeWorkgroupsPerDimension, 1u)) * g.rows_per_workgroup;
  int64_t rows = product > MOST_ROWS ? MOST_ROWS : static_cast<int64_t>(product);
  // rows_per_workgroup below 9 can only be 4 or 8, and both divide 8, so rounding rows to a
  // multiple of q leaves workgroups a whole number.
  const int64_t q = g.rows_per_workgroup >= 9 ? g.rows_per_workgroup : 8;
  while (static_cast<uint64_t>(rows) * BYTES_PER_ROW + INPUT_BYTES > bound) {
    rows -= q * 64;
    if (rows <= q * 64) {
      rows = 0;
      break;
    }
  }
  rows -= rows % q;
  if (rows == 0 || static_cast<uint64_t>(rows) * BYTES_PER_ROW < 64 * MIB)
    return fehler("die Karte bindet hoechstens " + std::to_string(bound / MIB) +
                  " MB an einen Speicherpuffer; unter 64 MB Gewichten waere gemessen, wie schnell ihr Cache ist, und "
                  "nicht ihr Speicher");
  g.rows = static_cast<uint32_t>(rows);
  g.data_bytes = static_cast<uint64_t>(rows) * BYTES_PER_ROW + INPUT_BYTES;
  g.workgroups = g.rows / g.rows_per_workgroup;
  return g;
}

Q4Reference q4_reference_row(uint32_t rows, uint32_t row) {
  Q4Reference r;
  // Block b covers columns b × 32 to b × 32 + 31. Nibble k of word j, read from the low bits up,
  // weighs column b × 32 + j × 8 + k. Weights are stored offset by 8, so nibble 10 weighs +2 and
  // nibble 0 weighs −8.
  for (uint32_t b = 0; b < Q4_BLOCKS_PER_ROW; ++b) {
    const uint64_t block = static_cast<uint64_t>(row) * Q4_BLOCKS_PER_ROW + b;
    const double scale = block_scale(block, rows);
    for (uint32_t j = 0; j < 4; ++j) {
      const uint32_t word = q4_data_word(block * 4 + j, rows);
      for (uint32_t k = 0; k < 8; ++k) {
        const double x = input_value(b * 32 + j * 8 + k, rows);
        const double n = static_cast<double>((word >> (4 * k)) & 15u);
        const double term = x * (n - 8.0) * scale;
        r.value += term;
        r.magnitude += std::fabs(term);
      }
    }
  }
  return r;
}

std::string q4_row_mismatch(uint32_t row, float card_value, const Q4Reference& reference) {
  const double v = card_value;
  // The floor keeps an all-zero row from dividing by zero. Example: a magnitude of 1000 and a
  // difference of 0.05 give 5e-5, which passes. A NaN or infinite card value never passes.
  const double deviation = std::fabs(v - reference.value) / std::max(reference.magnitude, 1e-30);
  if (std::isfinite(v) && deviation <= 1e-4) return {};
  return "die Karte rechnet die Zeile " + std::to_string(row) + " anders als die CPU (" + shortest_fixed(v) +
         " statt " + shortest_fixed(reference.value) + ", Abweichung " + short_exponent(deviation) +
         " der Betragssumme) - ohne richtige Rechnung keine Zahl";
}

Ergebnis<KernBox> new_gpu_q4_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  QV_VERSUCHE(check_compute_card(card, 2));
  QV_WERT(const Q4Geometry g, q4_geometry(card.workgroup_size, card.limits));
  const gpu::Device& device = *card.device;

  // The fill may exceed the card's memory; the scope captures that so the kernel fails with
  // PIPELINE_FAILED_TEXT.
  device.push_error_scope(WGPUErrorFilter_OutOfMemory);
  auto data = std::make_shared<gpu::Buffer>(device.create_filled_buffer(
      "q4-daten", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, g.data_bytes, [&](std::span<uint8_t> bytes) {
        for (uint64_t i = 0; i < bytes.size() / 4; ++i) {
          uint32_t word = q4_data_word(i, g.rows);
          std::memcpy(bytes.data() + 4 * i, &word, 4);
        }
      }));
  if (device.pop_error_scope()) return fehler(PIPELINE_FAILED_TEXT);

  {
    auto validation = build_q4_kernel(device, card.workgroup_size, g, data);
    if (!validation.ok()) return fehler(PIPELINE_FAILED_TEXT);
    // One dispatch, then the first 32 bytes of aus, eight floats, are checked against rows 0 to 7;
    // the first mismatching row's text drops the kernel.
    dispatch_kernel(*validation, device, 1);
    std::vector<uint8_t> bytes = read_back_buffer(device, validation->aus.get(), 32);
    if (bytes.size() < 32) return fehler("das Ergebnis liess sich nicht zuruecklesen");
    for (uint32_t r = 0; r < 8; ++r) {
      float value;
      std::memcpy(&value, bytes.data() + 4 * r, 4);
      std::string mismatch = q4_row_mismatch(r, value, q4_reference_row(g.rows, r));
      if (!mismatch.empty()) return fehler(mismatch);
    }
  }

  const std::string label = "q4_getrennt_" + std::to_string(g.rows) + "x" + std::to_string(Q4_COLUMNS) + "_t" +
                            std::to_string(g.threads_per_row_group);
  // The size argument is ignored because every build covers all rows. The work per dispatch counts
  // weight and scale bytes, rows × 4608, not the input vector.
  BuildAtSize build = [&](uint32_t) -> Ergebnis<SizedWork> {
    QV_WERT(ComputeKernel kernel, build_q4_kernel(device, card.workgroup_size, g, data));
    return SizedWork{std::move(kernel), static_cast<double>(g.rows) * BYTES_PER_ROW, label};
  };
  CoreParams params;
  params.threads = g.workgroups * card.workgroup_size;
  params.working_set_kb = g.data_bytes / 1024;
  // One dispatch always covers the whole matrix: it cannot be made smaller.
  return calibrate_and_assemble(card, row, 1, 1, params, build);
}

}  // namespace quorvalen
