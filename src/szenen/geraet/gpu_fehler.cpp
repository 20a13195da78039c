/*
 * Turns the device's uncaptured-error and device-lost callbacks into one pending message in a
 * shared record. Both callbacks print every event to standard error, but only the first text is
 * kept, under the record's mutex. The lost callback also sets the atomic lost flag. take_gpu_error
 * later empties the slot and uses that flag to decide what it returns.
 */
#include "szenen/geraet/gpu_fehler.h"

#include <cstdio>

namespace quorvalen {
namespace {

std::string lost_reason_name(WGPUDeviceLostReason reason) {
  switch (reason) {
    case WGPUDeviceLostReason_Unknown: return "Unknown";
    case WGPUDeviceLostReason_Destroyed: return "Destroyed";
    case WGPUDeviceLostReason_CallbackCancelled: return "CallbackCancelled";
    case WGPUDeviceLostReason_FailedCreation: return "FailedCreation";
    default: return "Unknown";
  }
}

// The first event wins: a poisoned lock or an already kept message drops the new text. For
// example, an out-of-memory error followed by a device loss keeps the error text.
void keep_first(GpuFehlerStand& stand, std::string text) {
  auto guard = stand.lock.lock();
  if (guard.poisoned() || stand.text) return;
  stand.text = std::move(text);
}

}  // namespace

std::string gpu_error_text(WGPUErrorType type, const std::string& message) {
  switch (type) {
    case WGPUErrorType_OutOfMemory: return "Out of memory: " + message;
    case WGPUErrorType_Internal: return "Internal error: " + message;
    default: return message;  // validation errors carry their own description
  }
}

gpu::DeviceCallbacks scene_device_callbacks(std::shared_ptr<GpuFehlerStand> stand) {
  gpu::DeviceCallbacks callbacks;
  callbacks.on_error = [stand](WGPUErrorType type, const std::string& message) {
    std::string text = gpu_error_text(type, message);
    std::fprintf(stderr, "  GPU-Fehler: %s\n", text.c_str());
    keep_first(*stand, std::move(text));
  };
  // Both lambdas capture the shared record by value, so the record lives at least as long as the
  // callbacks do.
  callbacks.on_lost = [stand](WGPUDeviceLostReason reason, const std::string& message) {
    const std::string name = lost_reason_name(reason);
    std::fprintf(stderr, "  GPU verloren (%s): %s\n", name.c_str(), message.c_str());
    stand->verloren.store(true);
    keep_first(*stand, "Geraetverlust (" + name + ") " + message);
  };
  return callbacks;
}

std::optional<std::string> take_gpu_error(GpuFehlerStand& stand) {
  std::optional<std::string> text;
  {
    auto guard = stand.lock.lock();
    if (!guard.poisoned()) text = std::exchange(stand.text, std::nullopt);
  }
  // The lost flag is read even when the lock was poisoned, so a lost device always yields a
  // message. When no text was kept, the bare word is returned.
  if (stand.verloren.load()) return text ? *text : std::string("Geraetverlust");
  if (text) return "GPU-Fehler: " + *text;
  return std::nullopt;
}

}  // namespace quorvalen
