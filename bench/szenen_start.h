// What the scene benchmarks start from: the first card the program would measure (the software
// device only where QUORVALEN_TEST_SOFTWARE_GPU=1 admits it), its scene device, the shared world
// and the stage built on the device.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "szenen/buehne/buehne.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

struct SzenenStart {
  std::shared_ptr<gpu::Instance> instance;
  std::vector<gpu::FoundAdapter> adapters;
  std::string karte;  // the card's name
  std::shared_ptr<SzenenGeraet> geraet;
  WorldAssets welt;
  Buehne buehne;
};

// Null, with the reason printed, when there is no card, no device or no world.
inline std::unique_ptr<SzenenStart> start_scene_bench() {
  auto instance = make_scene_instance();
  if (!instance) {
    std::fprintf(stderr, "%s\n", instance.fehler().c_str());
    return nullptr;
  }
  auto start = std::make_unique<SzenenStart>();
  start->instance = *instance;
  start->adapters = gpu::list_vulkan_adapters(*start->instance);
  for (const gpu::FoundAdapter& a : start->adapters) {
    if (a.facts.type == WGPUAdapterType_CPU && !gpu::software_adapters_admitted()) continue;
    auto geraet = request_scene_device(start->instance, a.adapter.get());
    auto welt = build_world_assets();
    if (!geraet || !welt) {
      std::fprintf(stderr, "%s\n", !geraet ? geraet.fehler().c_str() : welt.fehler().c_str());
      return nullptr;
    }
    start->karte = a.facts.name;
    start->geraet = *geraet;
    start->welt = std::move(*welt);
    start->buehne = build_stage(*start->geraet, start->welt);
    start->geraet->device->wait_idle();
    return start;
  }
  std::fprintf(stderr, "no graphics card (QUORVALEN_TEST_SOFTWARE_GPU=1 admits the software device)\n");
  return nullptr;
}

}  // namespace quorvalen
