// The checksums of the physics stocks depend only on the bed and the step times: never on the
// number of workers, never on the process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/workload_hash.h"
#include "szenen/physik/plan.h"
#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

// A reduced gravel bed: the warm-up, then a few dozen frames while the car ploughs through it.
uint64_t gravel_checksum_with(uint64_t workers) {
  Kies k = fixture::gravel_bed(0.05f);
  auto pool = start_pool(workers, {});
  for (int64_t f = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); f < 0; ++f) step_gravel_frame(k, *pool, f, false);
  reset_gravel_roll(k);
  for (int64_t f = 135; f < 175; ++f) step_gravel_frame(k, *pool, f, true);
  return gravel_checksum(k);
}

// A reduced fluid: its first 60 ticks, the spray starting at tick 22.
uint64_t fluid_checksum_with(uint64_t workers) {
  Fluessigkeit f = fixture::fluid(0.01f);
  auto pool = start_pool(workers, {});
  for (int i = 0; i < 60; ++i) step_fluid(f, *pool);
  return fluid_checksum(f);
}

std::string hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

constexpr const char* SECOND_RUN = "QUORVALEN_TEST_PHYSIK_ZWEITER_LAUF";

TEST(Checksum, TheSameForEveryWorkerCount) {
  const uint64_t gravel = gravel_checksum_with(1);
  const uint64_t fluid = fluid_checksum_with(1);
  EXPECT_NE(gravel, FNV1A_64_OFFSET);
  EXPECT_NE(fluid, FNV1A_64_OFFSET);
  for (uint64_t workers : {2, 3, 8}) {
    EXPECT_EQ(hex(gravel_checksum_with(workers)), hex(gravel)) << workers << " workers";
    EXPECT_EQ(hex(fluid_checksum_with(workers)), hex(fluid)) << workers << " workers";
  }
}

// Run by the test below in a second process of this program.
TEST(Checksum, PrintedForASecondProcess) {
  if (std::getenv(SECOND_RUN) == nullptr) GTEST_SKIP() << "only in the second process";
  std::printf("kies=%s fluessig=%s\n", hex(gravel_checksum_with(2)).c_str(), hex(fluid_checksum_with(2)).c_str());
}

TEST(Checksum, TheSameInASecondProcess) {
  const std::string command = std::string(SECOND_RUN) + "=1 /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=Checksum.PrintedForASecondProcess 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  ASSERT_EQ(pclose(child), 0) << output;
  const std::string expected = "kies=" + hex(gravel_checksum_with(3)) + " fluessig=" + hex(fluid_checksum_with(3));
  EXPECT_NE(output.find(expected), std::string::npos) << output;
}

// The full stocks for a few frames each, on one worker and on every planned processor.
TEST(FullStocks, RunAFewFramesWithTheSameChecksumOnOneAndAllWorkers) {
  const uint64_t all = plan_pool_workers().size();
  std::vector<uint64_t> gravel, fluid, dense;
  for (uint64_t workers : {uint64_t{1}, all}) {
    auto pool = start_pool(workers, {});
    Kies k = fixture::gravel_bed(1.0f);
    EXPECT_GT(k.positions.size(), 70'000u);
    for (int64_t f = 140; f < 143; ++f) step_gravel_frame(k, *pool, f, true);
    gravel.push_back(gravel_checksum(k));

    Fluessigkeit f = fixture::fluid(1.0f);
    ASSERT_EQ(f.droplets.size(), 800'000u);
    for (int i = 0; i < 25; ++i) step_fluid(f, *pool);
    EXPECT_GT(f.alive, 20'000u);
    fluid.push_back(fluid_checksum(f));

    // Every droplet born: a block of 93³ droplets 8 mm apart above the podium, three ticks.
    f.alive = f.droplets.size();
    f.tick = 200;
    for (uint64_t i = 0; i < f.alive; ++i) {
      Tropfen& t = f.droplets[i];
      t = Tropfen{};
      t.x = fixture::podium().x + 0.008f * static_cast<float>(i % 93);
      t.y = 8.0f + 0.008f * static_cast<float>(i / 93 % 93);
      t.z = fixture::podium().z + 0.008f * static_cast<float>(i / (93 * 93));
    }
    for (int i = 0; i < 3; ++i) step_fluid(f, *pool);
    EXPECT_GT(f.droplets[400'000].density, 0.5f);  // six neighbours 8 mm away, more farther off
    dense.push_back(fluid_checksum(f));
  }
  EXPECT_EQ(hex(gravel[0]), hex(gravel[1]));
  EXPECT_EQ(hex(fluid[0]), hex(fluid[1]));
  EXPECT_EQ(hex(dense[0]), hex(dense[1]));
}

}  // namespace
}  // namespace quorvalen
