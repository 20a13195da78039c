// The scene device on Mesa's software Vulkan adapter (admitted for tests only).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "plattform/webgpu/library.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/lauf/auftrag.h"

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

}  // namespace quorvalen
