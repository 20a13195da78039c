// Which adapter of the scenes' instance belongs to a measured card, and its one-line
// description for the log.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

// The card as the GPU part knows it; device id 0 matches every device of the vendor.
struct KartenKennung {
  uint32_t vendor_id = 0;
  uint16_t device_id = 0;
  std::string name;
};

// Indices of the matching adapters in enumeration order: not a software adapter (unless
// admitted for tests), equal vendor, equal device or device 0, and the names equal ignoring
// ASCII case and surrounding blanks (or one of them empty).
std::vector<size_t> match_scene_adapter(std::span<const gpu::FoundAdapter> adapters, const KartenKennung& karte);

// A driver's text (an adapter name, driver information) fit for a log line: control
// characters become blanks.
std::string clean_driver_text(std::string_view text);

// "KARTE {n}  {name}  [{type}, {backend}]  TIMESTAMP_QUERY=ja ... TREIBER="{driver}""
std::string describe_scene_adapter(size_t number, WGPUAdapter adapter);

}  // namespace quorvalen
