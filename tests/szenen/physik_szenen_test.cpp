// The physics scenes at the end of a run, measured on reduced particle stocks.
#include "szenen/lauf/physik_szenen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/priority_guard.h"
#include "szenen/anzeige/szenen_fenster.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/physik/plan.h"
#include "szenen/welt/welt.h"
#include "szenen_gpu/scene_events.h"
#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

// Counts the entries of /proc/self/task, one per thread of the process; this ties the test to
// Linux.
size_t process_threads() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

class PhysicsScenes : public ::testing::Test {
 protected:
  // Resets the global flags and drains pending diagnostics, so each test sees only its own notes
  // whatever ran before.
  void SetUp() override {
    scenes_.SCENES_WANTED.store(true);
    STOP_REQUESTED.store(false);
    GRANTED_PRIORITY.store(0);
    DIAGNOSTICS.take();
  }
  void TearDown() override { DIAGNOSTICS.take(); }

  // Small stocks: a twentieth of the gravel bed, the smallest fluid.
  SzenenBausteine parts(size_t workers) {
    SzenenBausteine p;
    // The world is an empty default, since the gravel and fluid stubs below never read it.
    p.assets = [] { return Ergebnis<std::shared_ptr<const WorldAssets>>(std::make_shared<const WorldAssets>()); };
    p.worker_plan = [workers] {
      WorkerPlan plan = plan_pool_workers();
      // Caps the real plan at the requested count, so the scenes run on min(plan size, workers)
      // threads.
      plan.resize(std::min(plan.size(), workers));
      return plan;
    };
    p.gravel_state = [](const WorldAssets&) -> Ergebnis<Kies> { return fixture::gravel_bed(0.05f); };
    p.fluid_state = [](const WorldAssets&) -> Ergebnis<Fluessigkeit> { return fixture::fluid(0.0f); };
    return p;
  }

  double run_end(quorvalen::Run& run, const SzenenBausteine& p) {
    // Collects every log line in order, so tests can check lines by index.
    return run_physics_scenes(
        run, [this](const std::string& line) { log_.push_back(line); }, scenes_, p);
  }

  std::vector<std::string> log_;
  SzenenSitzung scenes_;  // no scene window
};

TEST_F(PhysicsScenes, BothStocksReachTheRecordWithTheSameChecksumForAnyThreadCount) {
  // ThreadSanitizer adds a thread of its own with a process's first thread: one thread started
  // and joined first, so that every count below already includes it.
  std::thread([] {}).join();
  std::vector<SceneCpu> first;
  // Repeats the run with 1, 2 and 3 workers. The checksums must not depend on the thread count,
  // and each run starts from a cleared log and a fresh Run.
  for (size_t workers : {1u, 2u, 3u}) {
    SCOPED_TRACE(workers);
    RecordedSceneEvents events(scenes_.melder);
    log_.clear();
    quorvalen::Run run;
    const size_t threads_before = process_threads();
    run_end(run, parts(workers));
    // The same count after returning means every thread the run started was joined before it
    // returned.
    EXPECT_EQ(process_threads(), threads_before);  // pool and heartbeat joined
    ASSERT_TRUE(run.scenes.has_value());
    const std::vector<SceneCpu>& cpu = run.scenes->cpu;
    ASSERT_EQ(cpu.size(), 2u);
    EXPECT_EQ(cpu[0].id, "scene_gravel_cpu");
    // The frame counts are fixed by the reduced stocks, not by the measuring time.
    EXPECT_EQ(cpu[0].frames, 389u);
    EXPECT_EQ(cpu[1].id, "scene_podium_memory");
    EXPECT_EQ(cpu[1].frames, 359u);
    const size_t planned = std::min(plan_pool_workers().size(), workers);
    for (const SceneCpu& entry : cpu) {
      EXPECT_EQ(entry.threads, planned);
      EXPECT_GT(entry.physics_fps, 0.0);
      EXPECT_EQ(entry.checksum.size(), 16u);
      EXPECT_EQ(entry.checksum.find_first_not_of("0123456789abcdef"), std::string::npos);
      EXPECT_EQ(entry.priority, "high");  // no class recorded
      EXPECT_NE(entry.bound, "");
      EXPECT_GE(entry.sleeps_per_frame, 0.0);
    }
    // The first pass through the loop sets the reference checksums for the later thread counts.
    if (first.empty()) first = cpu;
    EXPECT_EQ(cpu[0].checksum, first[0].checksum);
    EXPECT_EQ(cpu[1].checksum, first[1].checksum);

    EXPECT_EQ(log_[0],
              "Szene Kiesbett: Physik auf " + std::to_string(planned) + " Threads, weich gebunden, Vorrang normal");
    EXPECT_EQ(log_[1].rfind("  PHYSIK kiesbett threads=" + std::to_string(planned) + " bindung=", 0), 0u) << log_[1];
    EXPECT_NE(log_[1].find(" bilder=389 s="), std::string::npos) << log_[1];
    EXPECT_NE(log_[1].find(" pruefsumme=" + cpu[0].checksum + " schlaf_je_bild="), std::string::npos) << log_[1];
    // With no scene window, physics runs without a picture and says why in the third line.
    EXPECT_EQ(log_[2], "  Physik ohne Bild im Fenster: the window offers no surface");
    // The heartbeat's shares come in between, as many as the measurement's seconds.
    std::vector<std::string> steps = events.texts();
    // The number of heartbeat shares follows the measured seconds, so they are dropped before the
    // exact comparison.
    std::erase_if(steps, [](const std::string& e) { return e.rfind("nowait share ", 0) == 0; });
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "start Gravel trap · CPU physics||0", "start Gravel trap · CPU physics||1",
                         "start Podium · cache and memory||0", "start Podium · cache and memory||1", "end"}));
  }
}

TEST_F(PhysicsScenes, FailedOrBrokenStocksAreDroppedWithANote) {
  SzenenBausteine p = parts(2);
  // One stock fails with an error result and the other with an exception; both scenes must be
  // dropped rather than end the run.
  p.gravel_state = [](const WorldAssets&) -> Ergebnis<Kies> { return fehler("GPU-Fehler: Kiesbett leer"); };
  p.fluid_state = [](const WorldAssets&) -> Ergebnis<Fluessigkeit> { throw std::runtime_error("Tropfen kaputt"); };
  quorvalen::Run run;
  run_end(run, p);
  EXPECT_FALSE(run.scenes.has_value());
  EXPECT_EQ(log_[1], "  WEGFALL kiesbett: GPU-Fehler: Kiesbett leer");
  EXPECT_EQ(log_[3], "  WEGFALL sieger Panik: Tropfen kaputt");
  std::optional<Diagnostics> notes = DIAGNOSTICS.take();
  ASSERT_TRUE(notes.has_value());
  ASSERT_EQ(notes->dropped.size(), 2u);
  EXPECT_EQ(notes->dropped[0].core, "scene_gravel_cpu");
  // The German error text is recorded with a device_error prefix and an English "GPU error" label;
  // an exception becomes "panic".
  EXPECT_EQ(notes->dropped[0].reason, "device_error: GPU error: Kiesbett leer");
  EXPECT_EQ(notes->dropped[1].core, "scene_podium_memory");
  EXPECT_EQ(notes->dropped[1].reason, "device_error: panic: Tropfen kaputt");
}

TEST_F(PhysicsScenes, AWorldThatFailsToLoadDropsBothScenesWithItsReason) {
  SzenenBausteine p = parts(1);
  p.assets = [] {
    return Ergebnis<std::shared_ptr<const WorldAssets>>(fehler("wagen.bin hat das Format 99, erwartet 1"));
  };
  quorvalen::Run run;
  run_end(run, p);
  // A world that fails to load stops before either scene, with one log line carrying the loader's
  // message.
  EXPECT_EQ(log_, std::vector<std::string>{"Szenen am Schluss: kein Vorrat - wagen.bin hat das Format 99, erwartet 1"});
  EXPECT_FALSE(run.scenes.has_value());
  std::optional<Diagnostics> notes = DIAGNOSTICS.take();
  ASSERT_TRUE(notes.has_value());
  ASSERT_EQ(notes->dropped.size(), 2u);
  EXPECT_EQ(notes->dropped[0].core, "scene_gravel_cpu");
  EXPECT_EQ(notes->dropped[1].core, "scene_podium_memory");
  for (const auto& dropped : notes->dropped)
    EXPECT_EQ(dropped.reason, "device_error: no scene data: wagen.bin hat das Format 99, erwartet 1");
}

TEST_F(PhysicsScenes, WithoutWishOrAfterAStopNothingRuns) {
  quorvalen::Run run;
  scenes_.SCENES_WANTED.store(false);
  // Returns 0.0 and logs nothing when scenes are not wanted or a stop was requested.
  EXPECT_EQ(run_end(run, parts(1)), 0.0);
  STOP_REQUESTED.store(true);
  scenes_.SCENES_WANTED.store(true);
  EXPECT_EQ(run_end(run, parts(1)), 0.0);
  // Clears the stop flag so it does not leak into later tests.
  STOP_REQUESTED.store(false);
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(run.scenes.has_value());
}

}  // namespace
}  // namespace quorvalen
