// gpu_raster: how many pixels per second the card shades and writes.
#pragma once

#include "bench/gpu/gpu_kern.h"

namespace quorvalen {

// Checks the card, builds with 32 triangles per draw (fewer when one draw takes too long) and
// calibrates.
Ergebnis<KernBox> new_raster_kernel(const LaborKarte& card, const GpuKernelRow& row);

}  // namespace quorvalen
