// Building blocks shared by the GPU compute kernels: the workgroup size written into the WGSL
// text, a compute pipeline with one bind group of up to three buffers, dispatches waited for
// in one submission, and a short read-back for checking results.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gpu/labor_karte.h"
#include "plattform/ergebnis.h"
#include "plattform/webgpu/gpu.h"

namespace quorvalen {

// The 32-byte uniform P: four unsigned words, then four floats, little-endian.
struct UniformP {
  std::array<uint32_t, 4> words{};
  std::array<float, 4> floats{};
};

struct ComputeKernel {
  gpu::ComputePipeline pipeline;
  gpu::BindGroup bind_group;
  gpu::Buffer aus;
  gpu::Buffer par;
  uint64_t aus_size = 0;
  std::shared_ptr<gpu::Buffer> daten;  // shared where a kernel says so
  uint32_t workgroups = 0;
};

// Most bytes a read-back returns.
inline constexpr uint64_t READ_BACK_LIMIT = 4096;

// Every "{WORKGROUP}" replaced by the decimal workgroup size.
std::string fill_workgroup_size(std::string_view text, uint32_t workgroup_size);
// Every occurrence of `placeholder` replaced by `value`.
std::string fill_placeholder(std::string_view text, std::string_view placeholder, std::string_view value);

// The WGSL text of an embedded shader file ("shaders/gpu_fp32.wgsl"); empty when missing.
std::string_view kernel_text(std::string_view path);

// Float i of the "daten" pattern: (i AND 1023) × 0.25 + 1.0, so 1.0 ... 256.75, never zero.
float daten_pattern(uint64_t i);

// One compute kernel's parts: the filled WGSL text, labels, sizes and the shared data buffer.
struct ComputeBuild {
  std::string_view label;       // shader module and pipeline
  std::string_view bind_label;  // bind group
  std::string code;
  uint64_t aus_size = 0;
  UniformP p;
  std::shared_ptr<gpu::Buffer> daten;  // binding 2 when present
  uint32_t workgroups = 0;
};
// Pipeline (entry "main", automatic layout), "aus", "par" and bind group 0; fails with the
// card's message when it reports an error while building (captured, not marking the card).
Ergebnis<ComputeKernel> build_compute(const gpu::Device& device, ComputeBuild build);

// Shader, pipeline ("quorvalen-gpu", entry "main"), "aus" (W × workgroups × 4 bytes), "par"
// and, for a daten size above 0, "daten" filled with the pattern; bind group "bind". Fails
// when the card reports an error while building (captured, so it does not mark the card).
Ergebnis<ComputeKernel> build_compute_kernel(const gpu::Device& device, uint32_t workgroup_size, std::string_view text,
                                             uint32_t workgroups, const UniformP& p, uint64_t daten_size);

// The uniform buffer "par" holding P, written while mapped at creation.
gpu::Buffer make_uniform_buffer(const gpu::Device& device, const UniformP& p);

// `count` dispatches in one compute pass and one submission; returns when the queue is idle.
void dispatch_kernel(const ComputeKernel& kernel, const gpu::Device& device, uint32_t count);

// The first min(length, 4096) bytes of a buffer (whole words), through "lesepuffer"; empty
// when the mapping fails.
std::vector<uint8_t> read_back_buffer(const gpu::Device& device, WGPUBuffer buffer, uint64_t length);

// "{label}@{backend}", or the backend name alone without a label.
std::string variant_with_backend(const std::optional<std::string>& label, uint8_t backend);

}  // namespace quorvalen
