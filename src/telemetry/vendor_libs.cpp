/*
 * Opens, reads and closes the NVIDIA and AMD sources held together in GpuVendorLibs. A reading
 * lists the NVIDIA devices first, then one reading per AMD card, and nothing for AMD when opening
 * it failed.
 */
#include "telemetry/vendor_libs.h"

namespace quorvalen {

GpuVendorLibs open_gpu_vendor_libs(const VendorSources& sources) {
  GpuVendorLibs libs{open_nvidia_part(sources.nvml_library), AmdUsable{}};
  libs.amd = open_amd_part(sources.amd);
  return libs;
}

std::vector<TelemetrySample> read_gpu_vendor_libs(const GpuVendorLibs& libs) {
  std::vector<TelemetrySample> readings;
  if (libs.nvidia) readings = sample_nvml_device(*libs.nvidia);
  if (const auto* amd = std::get_if<AmdUsable>(&libs.amd)) {
    for (const AmdCard& card : amd->cards) readings.push_back(sample_amd_card(card));
  }
  return readings;
}

void close_gpu_vendor_libs(GpuVendorLibs& libs, bool keep_loaded) {
  if (libs.nvidia) close_nvidia_part(*libs.nvidia, keep_loaded);
  // After closing, libs holds no NVIDIA part and an AMD part with no cards.
  libs.nvidia.reset();
  libs.amd = AmdUsable{};
}

}  // namespace quorvalen
