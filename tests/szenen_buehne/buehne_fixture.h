// The scene device on Mesa's software Vulkan adapter with the stage built on it from the
// small probe world.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "probe_welt.h"
#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen_gpu/software_device.h"

namespace quorvalen {

class StageOnSoftwareGpu : public SoftwareSceneGpu {
 protected:
  void SetUp() override {
    SoftwareSceneGpu::SetUp();
    geraet_ = device();
    ASSERT_TRUE(geraet_);
  }

  Buehne build() {
    const WagenModell wagen = make_probe_car();
    return build_stage(*geraet_, wagen, [] { return make_probe_track(); });
  }

  std::optional<std::string> gpu_error() {
    geraet_->device->wait_idle();
    return take_gpu_error(*geraet_);
  }

  std::shared_ptr<SzenenGeraet> geraet_;
};

}  // namespace quorvalen
