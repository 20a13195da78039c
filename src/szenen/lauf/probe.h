// Making a scene device on an adapter together with the stage built on it.
#pragma once

#include <functional>
#include <memory>

#include "plattform/ergebnis.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {

struct Buehne;
struct WorldAssets;

using StageBuilder = std::function<std::shared_ptr<Buehne>(const SzenenGeraet& geraet, const WorldAssets& assets)>;

struct SzenenProbe {
  std::shared_ptr<SzenenGeraet> geraet;
  std::shared_ptr<Buehne> buehne;
  double seconds = 0;  // the whole probe: device and stage
};

// Requests the device, builds the stage, waits until the device is idle; a GPU error on the
// way fails the probe with its text.
Ergebnis<SzenenProbe> probe_scene_device(const std::shared_ptr<gpu::Instance>& instance, WGPUAdapter adapter,
                                         const WorldAssets& assets, const StageBuilder& build_stage);

}  // namespace quorvalen
