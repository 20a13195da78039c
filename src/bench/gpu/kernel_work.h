// The work of a GPU kernel (a draw pass, compute dispatches or buffer copies), submitted in
// one command buffer and waited for, and the proof that it produced real data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "bench/gpu/labor_karte.h"
#include "bench/gpu/raster_pipeline.h"
#include "bench/gpu/scaffolding.h"

namespace quorvalen {

struct CopyWork {
  gpu::Buffer source;
  gpu::Buffer target;
  uint64_t size = 0;  // a multiple of 4 bytes, as copies require
  bool target_mappable = false;
};

using KernelWork = std::variant<RasterKernel, ComputeKernel, CopyWork>;

// `count` units of the work in one command buffer, submitted on the card's queue and waited for.
void submit_kernel_work(const KernelWork& work, const LaborKarte& card, uint32_t count);

// `count` copies of the whole size in one command buffer, submitted and waited for.
void submit_copy_work(const CopyWork& work, const LaborKarte& card, uint32_t count);

// True when the work left real data.
bool check_kernel_output(const KernelWork& work, const LaborKarte& card);

// The top row of the raster target (1920 RGBA pixels); nothing when it cannot be read.
std::optional<std::vector<uint8_t>> read_target_row(const RasterKernel& kernel, const gpu::Device& device);

// True when the first 4096 bytes of the copy target hold real data.
bool check_copy_target(const CopyWork& work, const LaborKarte& card);

// At least one whole 32-bit word that, as a float, is finite and not zero.
bool has_real_float(std::span<const uint8_t> bytes);

// At least one RGBA pixel with a colour byte that is not zero. Only colour bytes count: the
// pass clears to (0, 0, 0, 255), so its alpha bytes are never zero even when nothing was drawn.
bool has_drawn_pixel(std::span<const uint8_t> rgba);

}  // namespace quorvalen
