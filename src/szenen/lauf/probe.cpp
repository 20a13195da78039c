/*
 * Makes a scene device and its stage on one adapter and times both steps. The device is waited
 * idle so that a GPU error from building the stage is taken before success is reported. A pending
 * error or a missing stage makes the probe fail.
 */
#include "szenen/lauf/probe.h"

#include <chrono>

namespace quorvalen {

Ergebnis<SzenenProbe> probe_scene_device(const std::shared_ptr<gpu::Instance>& instance, WGPUAdapter adapter,
                                         const WorldAssets& assets, const StageBuilder& build_stage) {
  const auto start = std::chrono::steady_clock::now();
  SzenenProbe probe;
  QV_WERT(probe.geraet, request_scene_device(instance, adapter));
  probe.buehne = build_stage(*probe.geraet, assets);
  probe.geraet->device->wait_idle();
  if (auto text = take_gpu_error(*probe.geraet)) return fehler(*text);
  if (!probe.buehne) return fehler("die Buehne der Szenen liess sich nicht bauen");
  probe.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return probe;
}

}  // namespace quorvalen
