// The raster pipeline of gpu_raster: an off-screen 1920 × 1080 target and triangles that
// each cover all of it, with a few dependent steps per pixel.
#pragma once

#include <cstdint>
#include <string>

#include "bench/gpu/scaffolding.h"

namespace quorvalen {

inline constexpr uint32_t RASTER_WIDTH = 1920;
inline constexpr uint32_t RASTER_HEIGHT = 1080;

struct RasterKernel {
  std::string variant;  // "1920x1080_{n}tri"
  gpu::Buffer par;
  gpu::RenderPipeline pipeline;
  gpu::BindGroup bind_group;
  gpu::Texture target;
  gpu::TextureView target_view;
  uint32_t vertices = 0;
  double pixels_per_pass = 0;
};

// Fails when the card reports an error while building (captured, not marking the card).
Ergebnis<RasterKernel> build_raster_kernel(const gpu::Device& device, uint32_t workgroup_size, uint32_t triangles);

}  // namespace quorvalen
