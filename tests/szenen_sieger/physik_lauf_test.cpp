// The shown physics: the podium's champagne computed on a thread of its own for a display far
// slower than the physics, the way a software device shows it. The process's memory stays
// within the queue's bound instead of growing with the frames the physics runs ahead.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "szenen/physik/physik_faden.h"
#include "szenen/physik/physik_lauf.h"
#include "szenen/sieger/choreografie.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

// A line of /proc/self/status in KiB ("VmHWM:", "VmRSS:").
std::uint64_t status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

// Runs in a child process of its own, so the peak is this run's alone. 0: within the bound.
int show_podium_slowly() {
  Ergebnis<WorldAssets> welt = build_world_assets();
  if (!welt.ok()) return 2;
  Fluessigkeit zustand = podium_fluid_state(*welt, 0.1f);
  const std::uint64_t bild_bytes = zustand.droplets.size() * sizeof(std::uint64_t);
  const std::uint64_t vorher_kib = status_kib("VmRSS:");

  PhysikLauf<std::uint64_t> lauf("test-sekt", FLUID_SHOWN_FRAMES, FLUID_QUEUE_LIMIT, 0, std::move(zustand),
                                 [](Fluessigkeit s, FluessigVerbindung& l) { run_fluid_thread(std::move(s), l); });
  FluessigVerbindung& link = lauf.link();
  std::optional<FluessigBild> jetzt, naechstes;
  std::size_t laengste = 0;
  // Five frames a second for six seconds from the moment the corks pop: the physics runs far
  // ahead of the display, as on a software device.
  for (int i = 0; i < 30; ++i) {
    advance_physics_to(link, KORKEN_KNALL + static_cast<float>(i) / 60.0f);
    take_published_frames(link, jetzt, naechstes);
    for (int k = 0; k < 20; ++k) {
      {
        std::lock_guard guard(link.lock);
        laengste = std::max(laengste, link.queue.size());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  const std::uint64_t spitze_kib = status_kib("VmHWM:");
  const std::uint64_t gemacht = link.done.load();
  // The queue, the display's two frames and the one being packed; the solver's grid, pool and
  // scratch allocated on its first step within the slack.
  const std::uint64_t grenze_kib = vorher_kib + (FLUID_QUEUE_LIMIT + 3) * bild_bytes / 1024 + 32 * 1024;
  std::fprintf(stderr, "frames done %llu, longest queue %zu, rss before %llu KiB, peak %llu KiB, bound %llu KiB\n",
               static_cast<unsigned long long>(gemacht), laengste, static_cast<unsigned long long>(vorher_kib),
               static_cast<unsigned long long>(spitze_kib), static_cast<unsigned long long>(grenze_kib));
  if (laengste > FLUID_QUEUE_LIMIT) return 3;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed memory resident a while: there only the queue's length tells.
  return 0;
#else
  return spitze_kib <= grenze_kib ? 0 : 1;
#endif
}

TEST(ShownPhysics, ASlowDisplayKeepsThePodiumsMemoryWithinTheQueueBound) {
  const pid_t kind = fork();
  ASSERT_GE(kind, 0) << std::strerror(errno);
  if (kind == 0) _exit(show_podium_slowly());
  int status = 0;
  ASSERT_EQ(waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: peak above the bound, 2: no world, 3: queue longer than its bound";
}

}  // namespace
}  // namespace quorvalen
