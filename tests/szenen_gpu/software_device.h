// The scene device on Mesa's software Vulkan adapter (admitted for tests only).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "plattform/webgpu/library.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/register/szenen_register.h"

namespace quorvalen {

class SoftwareSceneGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    set_webgpu_library_path(QUORVALEN_WEBGPU_LIBRARY);
    setenv("QUORVALEN_TEST_SOFTWARE_GPU", "1", 1);
    auto instance = make_scene_instance();
    ASSERT_TRUE(instance.ok()) << instance.fehler();
    instance_ = *instance;
    adapters_ = gpu::list_vulkan_adapters(*instance_);
    ASSERT_FALSE(adapters_.empty());
  }
  void TearDown() override { unsetenv("QUORVALEN_TEST_SOFTWARE_GPU"); }

  std::shared_ptr<SzenenGeraet> device() {
    auto geraet = request_scene_device(instance_, adapters_[0].adapter.get());
    EXPECT_TRUE(geraet.ok()) << geraet.fehler();
    return geraet.ok() ? *geraet : nullptr;
  }

  // The card job of the software adapter, the run's first card.
  KartenAuftrag software_card() const {
    const gpu::AdapterFacts& facts = adapters_[0].facts;
    KartenAuftrag job;
    job.gpu_index = 0;
    job.card_name = facts.name;
    job.card_suffix = "_g1";
    job.vendor_id = facts.vendor_id;
    job.device_id = static_cast<uint16_t>(facts.device_id);
    return job;
  }

  std::shared_ptr<gpu::Instance> instance_;
  std::vector<gpu::FoundAdapter> adapters_;
};

// The GPU scene passes this device can measure, in run order, as (English scene name, record
// key): every pass of every GPU scene but those of a scene that ray-traces, as it has no ray
// queries.
inline std::vector<std::pair<std::string_view, std::string_view>> measurable_scene_passes() {
  std::vector<std::pair<std::string_view, std::string_view>> passes;
  for (const SzenenEintrag* row : gpu_scenes()) {
    const auto& scene_passes = row->info.passes;
    if (std::any_of(scene_passes.begin(), scene_passes.end(),
                    [](const SzenenPass& p) { return p.name == "raytracing"; }))
      continue;
    for (const SzenenPass& pass : scene_passes) passes.emplace_back(row->info.englisch, pass.wert.schluessel);
  }
  return passes;
}

}  // namespace quorvalen
