// The error record of a scene device: the first uncaptured GPU error or loss message, and
// whether the device is lost. The device's callbacks write it from the library's threads; the
// runner takes the message out after each step of GPU work.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "plattform/poisonable_mutex.h"
#include "plattform/webgpu/gpu.h"

namespace quorvalen {

struct GpuFehlerStand {
  PoisonableMutex lock;
  std::optional<std::string> text;  // the first message; later ones are only printed
  std::atomic<bool> verloren{false};
};

// The uncaptured-error handler and the device-lost callback of a scene device. Both print
// their line to standard error and keep the first message in the record.
gpu::DeviceCallbacks scene_device_callbacks(std::shared_ptr<GpuFehlerStand> stand);

// Takes the message out of the slot: with the device lost that message, or "Geraetverlust"
// when there is none; otherwise "GPU-Fehler: {}", or nothing when the slot is empty.
std::optional<std::string> take_gpu_error(GpuFehlerStand& stand);

// The library's error kinds as the handler writes them into its message.
std::string gpu_error_text(WGPUErrorType type, const std::string& message);

}  // namespace quorvalen
