/*
 * Creates the scene GPU objects: a process-wide instance made lazily, and per adapter a device.
 * The device requests the adapter's own limits and whichever optional features the adapter offers.
 * Its callbacks write into a fresh error record that the returned SzenenGeraet shares, so
 * take_gpu_error reads what the callbacks stored.
 */
#include "szenen/geraet/szenen_geraet.h"

#include <algorithm>
#include <mutex>

namespace quorvalen {

Ergebnis<std::shared_ptr<gpu::Instance>> make_scene_instance() {
  // Function-local statics guarded by a mutex mean concurrent first calls create only one
  // instance. As long as shared is still empty, each call tries again to create it.
  static std::mutex lock;
  static std::shared_ptr<gpu::Instance> shared;
  std::lock_guard<std::mutex> guard(lock);
  if (!shared) {
    QV_WERT(shared, gpu::Instance::create());
  }
  return shared;
}

Ergebnis<std::shared_ptr<SzenenGeraet>> request_scene_device(std::shared_ptr<gpu::Instance> instance,
                                                             WGPUAdapter adapter) {
  const std::vector<WGPUFeatureName> offered = gpu::adapter_features(adapter);
  auto offers = [&](WGPUFeatureName f) { return std::find(offered.begin(), offered.end(), f) != offered.end(); };
  const WGPULimits limits = gpu::adapter_limits(adapter);

  auto geraet = std::make_shared<SzenenGeraet>();
  geraet->instance = instance;
  geraet->errors = std::make_shared<GpuFehlerStand>();
  geraet->timestamps = offers(WGPUFeatureName_TimestampQuery);

  gpu::Device::Request request;
  request.label = "szenen-probe";
  // The request points at this local copy of the limits. The copy stays valid because the create
  // call below runs within this function.
  request.required_limits = &limits;
  if (geraet->timestamps) {
    request.required_features.push_back(WGPUFeatureName_TimestampQuery);
    // Left on, the library rounds every timestamp down to a whole 65.536 us: a fast card's pass
    // times would be that coarse, and a pass shorter than that would read as having no time.
    request.disabled_toggles.push_back("timestamp_quantization");
  }
  if (offers(WGPUFeatureName_ImplicitDeviceSynchronization))
    request.required_features.push_back(WGPUFeatureName_ImplicitDeviceSynchronization);
  request.callbacks = scene_device_callbacks(geraet->errors);
  auto device = gpu::Device::create(std::move(instance), adapter, std::move(request));
  // On failure, the partly filled SzenenGeraet and its error record are dropped with it.
  if (!device.ok()) return fehler("der Treiber gibt kein Geraet her: " + device.fehler());
  geraet->device = std::move(device.wert());
  return geraet;
}

std::optional<std::string> take_gpu_error(const SzenenGeraet& geraet) { return take_gpu_error(*geraet.errors); }

}  // namespace quorvalen
