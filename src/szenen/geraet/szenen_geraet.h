// The scene device: a GPU device of its own per card (separate from the lab kernels' device),
// with its error record and the features the scenes can use; and the process-wide GPU instance
// the scenes share.
#pragma once

#include <memory>

#include "plattform/ergebnis.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/geraet/gpu_fehler.h"

namespace quorvalen {

struct SzenenGeraet {
  // Nanoseconds per timestamp tick; the library hands out timestamps in nanoseconds.
  float timestamp_period = 1.0f;
  std::shared_ptr<gpu::Instance> instance;
  std::unique_ptr<gpu::Device> device;
  std::shared_ptr<GpuFehlerStand> errors;
  bool timestamps = false;
  bool ray_query = false;  // the library has no ray queries
};

// The instance of the scenes, made on first use and shared for the rest of the process.
Ergebnis<std::shared_ptr<gpu::Instance>> make_scene_instance();

// Requests the device "szenen-probe" with every limit of the adapter, timestamp queries when
// the adapter offers them, and implicit synchronisation (the presenter thread and the stage's
// build threads use the device too). The error record is installed on the device.
Ergebnis<std::shared_ptr<SzenenGeraet>> request_scene_device(std::shared_ptr<gpu::Instance> instance,
                                                             WGPUAdapter adapter);

// Takes the pending message out of the device's error record (see take_gpu_error).
std::optional<std::string> take_gpu_error(const SzenenGeraet& geraet);

}  // namespace quorvalen
