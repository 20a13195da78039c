/*
 * Defines the kernel table the GPU part walks in order; each row gives three labels, such as
 * gpu_mem, linear and bytes_s, and the factory that builds that kernel for a card.
 */
#include "bench/gpu/kernel_table.h"

#include "bench/gpu/compute_kernels.h"
#include "bench/gpu/link.h"
#include "bench/gpu/q4.h"
#include "bench/gpu/raster.h"

namespace quorvalen {

// gpu_mem and gpu_link each fill two rows, so the first label repeats and only the second one
// tells those rows apart.
const std::array<GpuKernelRow, 8> GPU_KERNELS = {{
    {"gpu_fp32", "fma", "flops_s", new_fp32_kernel},
    {"gpu_mem", "linear", "bytes_s", new_mem_linear_kernel},
    {"gpu_mem", "scattered", "bytes_s", new_mem_scattered_kernel},
    {"gpu_q4", "matvec", "bytes_s", new_gpu_q4_kernel},
    {"gpu_atomic", "add", "ops_s", new_atomic_kernel},
    {"gpu_raster", "fill", "px_s", new_raster_kernel},
    {"gpu_link", "h2d", "bytes_s", new_link_h2d_kernel},
    {"gpu_link", "d2h", "bytes_s", new_link_d2h_kernel},
}};

}  // namespace quorvalen
