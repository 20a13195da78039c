/*
 * Checks which entries of an adapter list match a card's identity of vendor id, device id and
 * name. The matcher returns the indices of the matching entries. CPU adapters are left out unless
 * the QUORVALEN_TEST_SOFTWARE_GPU environment variable is set.
 */
#include "szenen/geraet/szenen_adapter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace quorvalen {
namespace {

// Fills only the name, ids and type; every other fact keeps its default.
gpu::FoundAdapter adapter(const char* name, uint32_t vendor, uint32_t device,
                          WGPUAdapterType type = WGPUAdapterType_DiscreteGPU) {
  gpu::FoundAdapter found;
  found.facts.name = name;
  found.facts.vendor_id = vendor;
  found.facts.device_id = device;
  found.facts.type = type;
  return found;
}

TEST(SceneAdapterMatch, IdsNamesAndSoftwareAdapters) {
  // Unset first, so a value from the surrounding environment cannot let llvmpipe match.
  unsetenv("QUORVALEN_TEST_SOFTWARE_GPU");
  std::vector<gpu::FoundAdapter> list;
  list.push_back(adapter("  NVIDIA GeForce RTX 4070 ", 0x10de, 0x2786));
  list.push_back(adapter("NVIDIA GeForce RTX 4070", 0x10de, 0x2786));
  list.push_back(adapter("AMD Radeon", 0x1002, 0x73bf));
  list.push_back(adapter("llvmpipe", 0x10005, 0, WGPUAdapterType_CPU));
  list.push_back(adapter("", 0x10de, 0x1111));
  const struct {
    KartenKennung karte;
    std::vector<size_t> expected;
  } cases[] = {
      {{0x10de, 0x2786, "nvidia geforce rtx 4070"}, {0, 1}},
      {{0x10de, 0, "nvidia geforce rtx 4070"}, {0, 1, 4}},  // device 0: every device of the vendor
      {{0x10de, 0x2786, "RTX 4070"}, {}},
      {{0x10de, 0x1111, "irgendeine"}, {4}},  // the adapter's name is empty
      {{0x1002, 0x73bf, ""}, {2}},
      {{0x10005, 0, "llvmpipe"}, {}},  // software adapters are no card
  };
  for (const auto& c : cases) EXPECT_EQ(match_scene_adapter(list, c.karte), c.expected) << c.karte.name;

  setenv("QUORVALEN_TEST_SOFTWARE_GPU", "1", 1);
  EXPECT_EQ(match_scene_adapter(list, KartenKennung{0x10005, 0, "llvmpipe"}), std::vector<size_t>{3});
  unsetenv("QUORVALEN_TEST_SOFTWARE_GPU");
}

}  // namespace
}  // namespace quorvalen
