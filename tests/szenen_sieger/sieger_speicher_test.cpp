// The podium's fluid on a display far slower than its physics: the physics thread runs ahead
// only as far as the bounded queue allows, so the process's peak memory grows by at most the
// queue's worth of fluid states while the picture stands still.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "szenen/physik/physik_faden.h"
#include "szenen/sieger/sieger.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when absent.
long status_kb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return 0;
}

// Starts the process's peak resident memory again from the present (Linux's clear_refs 5).
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

class PodiumMemory : public SceneOnSoftwareGpu {};

TEST_F(PodiumMemory, ASlowDisplayKeepsThePhysicsWithinTheQueueBound) {
  Einstellung e = reduced(0.05f);
  e.threads = 2;
  Sieger szene(*geraet_, *buehne_, world(), e);
  const std::uint64_t tropfen = podium_droplet_count(0.05f);
  // Well after the pop, when the spray fills the states; the physics is held while the picture
  // takes its state and the peak starts again.
  constexpr float GEZEIGT = 2.0f;
  szene.advance_physics_to(GEZEIGT);
  const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (szene.physics_time_ready() < GEZEIGT && std::chrono::steady_clock::now() < bis)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  szene.set_physics_flag(1);
  render(szene, GEZEIGT);
  geraet_->device->wait_idle();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a tick under way ends
  if (!reset_peak()) GTEST_SKIP() << "the peak memory cannot be reset here";
  const long anfang_kb = status_kb("VmRSS");
  const float vorher = szene.physics_time_ready();

  // The picture stands still for a few seconds; the physics could run on to its last tick.
  szene.set_physics_flag(0);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long spitze_kb = status_kb("VmHWM");
  const float bereit = szene.physics_time_ready();

  // The queue, the shown and the held state and the one being packed.
  const double schranke_kb = static_cast<double>((FLUID_QUEUE_LIMIT + 3) * tropfen * 8) / 1024.0;
  EXPECT_LE(static_cast<double>(spitze_kb - anfang_kb), schranke_kb + 8 * 1024.0)
      << "peak grew from " << anfang_kb << " kB to " << spitze_kb << " kB";
  // The physics ran on while the picture stood, and waits for room once the queue is full.
  EXPECT_GT(bereit, vorher);
  EXPECT_LE(bereit, GEZEIGT + static_cast<float>(FLUID_QUEUE_LIMIT + 1) / 60.0f);

  // The display moves on and the physics with it.
  szene.advance_physics_to(GEZEIGT + 1);
  const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (szene.physics_time_ready() < GEZEIGT + 1 && std::chrono::steady_clock::now() < ende)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(szene.physics_time_ready(), GEZEIGT + 1);
}

}  // namespace
}  // namespace quorvalen
