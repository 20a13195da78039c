/*
 * Small conversions for a card: backend numbers to names, adapter types to device-type codes,
 * shader models to names, the suffix that sets apart a card's result names, and the compute
 * workgroup size derived from the device limits.
 */
#include "bench/gpu/labor_karte.h"

#include <algorithm>

namespace quorvalen {

// Any number past the table falls back to "noop", as 0 does.
std::string_view backend_name(uint8_t backend) {
  static constexpr std::string_view names[] = {"noop", "vulkan", "metal", "dx12", "gl", "webgpu"};
  return backend < std::size(names) ? names[backend] : std::string_view("noop");
}

// Code 3 (virtual) is never produced here; unknown adapter types map to 0.
uint8_t device_type_of(WGPUAdapterType type) {
  switch (type) {
    case WGPUAdapterType_IntegratedGPU: return 1;
    case WGPUAdapterType_DiscreteGPU: return 2;
    case WGPUAdapterType_CPU: return 4;
    default: return 0;
  }
}

std::string_view shader_model_name(ShaderModel model) {
  switch (model) {
    case ShaderModel::Sm2: return "Sm2";
    case ShaderModel::Sm4: return "Sm4";
    case ShaderModel::Sm5: return "Sm5";
  }
  return "Sm5";
}

std::string card_suffix(const LaborKarte& card) {
  return card.suffix_number == 0 ? std::string() : "_g" + std::to_string(card.suffix_number);
}

uint32_t workgroup_width(const WGPULimits& limits) {
  return std::min(limits.maxComputeInvocationsPerWorkgroup, limits.maxComputeWorkgroupSizeX);
}

// Examples: 1024 and 1024 give 256; a width of 200 gives 128; 0 gives 0.
uint32_t workgroup_size_for(const WGPULimits& limits) {
  uint32_t w = std::min(workgroup_width(limits), 256u);
  if (w == 0) return 0;
  uint32_t size = 1;
  while (size * 2 <= w) size *= 2;
  return size;
}

}  // namespace quorvalen
