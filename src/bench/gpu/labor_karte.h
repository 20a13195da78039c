// One graphics card the GPU part measures: its measuring device and queue, its limits and
// the facts that order, name and size the kernels on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plattform/webgpu/gpu.h"

namespace quorvalen {

// Backend numbers as results and texts use them: noop 0, vulkan 1, metal 2, dx12 3, gl 4,
// webgpu 5; backend_name gives the name of each.
inline constexpr uint8_t BACKEND_VULKAN = 1;
inline constexpr uint8_t BACKEND_DX12 = 3;
std::string_view backend_name(uint8_t backend);

// Device types: other 0, integrated 1, discrete 2, virtual 3, CPU 4.
inline constexpr uint8_t DEVICE_TYPE_INTEGRATED = 1;
uint8_t device_type_of(WGPUAdapterType type);

enum class ShaderModel : uint8_t { Sm2, Sm4, Sm5 };
std::string_view shader_model_name(ShaderModel model);

// Bit 0 of the capability flags: the card runs compute shaders.
inline constexpr uint32_t CAPABILITY_COMPUTE_SHADERS = 1;

struct LaborKarte {
  std::optional<double> probe;  // best probe rate in FLOP/s
  std::string name;
  std::string description;  // the capability line
  std::optional<std::string> pci_address;
  uint32_t capability_flags = CAPABILITY_COMPUTE_SHADERS;
  ShaderModel shader_model = ShaderModel::Sm5;
  std::unique_ptr<gpu::Device> device;  // "quorvalen", with its queue
  // Set by the device's error and device-lost callbacks, cleared by the GPU part per kernel.
  std::shared_ptr<std::atomic<bool>> device_error = std::make_shared<std::atomic<bool>>(false);
  WGPULimits limits{};
  size_t index = 0;
  uint32_t suffix_number = 0;
  uint32_t vendor_id = 0;
  uint32_t workgroup_size = 0;
  uint16_t device_id = 0;
  bool mappable_primary_buffers = false;
  uint8_t device_type = 0;
  uint8_t backend = BACKEND_VULKAN;
};

// "_g" and the suffix number, or empty for suffix number 0.
std::string card_suffix(const LaborKarte& card);

// The largest power of two not above min(invocations, size x, 256); 0 when either is 0.
uint32_t workgroup_size_for(const WGPULimits& limits);
// min(invocations per workgroup, workgroup size x): the width the drop text names.
uint32_t workgroup_width(const WGPULimits& limits);

}  // namespace quorvalen
