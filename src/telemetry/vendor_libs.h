// The GPU vendor sources a sampler (or the sensor diagnosis) owns for its whole life.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "telemetry/amd_source.h"
#include "telemetry/nvml_source.h"

namespace quorvalen {

// Where the sources are looked for; tests point these at fakes and fixture trees.
struct VendorSources {
  std::string nvml_library = NVML_LIBRARY;
  AmdSysfsRoots amd;
};

struct GpuVendorLibs {
  std::optional<NvidiaPart> nvidia;
  AmdPart amd;
};

GpuVendorLibs open_gpu_vendor_libs(const VendorSources& sources = {});

// One reading per NVIDIA device, then one per AMD card.
std::vector<TelemetrySample> read_gpu_vendor_libs(const GpuVendorLibs& libs);

// With keep_loaded the NVIDIA library is neither shut down nor unmapped.
void close_gpu_vendor_libs(GpuVendorLibs& libs, bool keep_loaded = false);

}  // namespace quorvalen
