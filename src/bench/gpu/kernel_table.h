// The eight GPU kernels in measuring order, each with its factory.
#pragma once

#include <array>

#include "bench/gpu/gpu_kern.h"

namespace quorvalen {

extern const std::array<GpuKernelRow, 8> GPU_KERNELS;

}  // namespace quorvalen
