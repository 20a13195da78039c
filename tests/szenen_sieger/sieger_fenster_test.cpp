// The podium at the end of a window run: its fluid is measured on the processor, its SceneCpu
// entry reaches the run record, and the real scene is then shown in an X11 child window under a
// private Xvfb with a small share of the droplets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "run_record/run_json.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/physik/plan.h"
#include "szenen/register/szenen_register.h"
#include "szenen/sieger/choreografie.h"
#include "szenen_anzeige/szenen_lauf_im_fenster.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

class PodiumInTheWindow : public SceneRunInTheWindow {};

TEST_F(PodiumInTheWindow, TheFluidIsMeasuredIntoTheRecordThenShown) {
  const auto welt = std::shared_ptr<const WorldAssets>(&SceneOnSoftwareGpu::world(), [](const WorldAssets*) {});
  SzenenBausteine parts = default_scene_parts();
  parts.assets = [welt] { return Ergebnis<std::shared_ptr<const WorldAssets>>(welt); };
  parts.worker_plan = [] {
    WorkerPlan plan = plan_pool_workers();
    plan.resize(std::min<std::size_t>(plan.size(), 2));
    return plan;
  };
  // Small stocks: the measurement and the showing stay short on a busy machine.
  parts.gravel_state = [](const WorldAssets& w) { return create_gravel_state(w.track, w.car, 0.05f); };
  parts.fluid_state = [](const WorldAssets& w) -> Ergebnis<Fluessigkeit> { return podium_fluid_state(w, 0.01f); };
  // Only the podium is shown, for a few seconds: a frame of the full picture takes the software
  // device long, and the display would step through the scene's six seconds a tenth at a time.
  std::vector<float> shown_with;
  std::thread stopper;
  parts.scene = [&](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                    const Einstellung& settings) -> std::unique_ptr<Szene> {
    if (name != "sieger") return nullptr;
    shown_with.push_back(settings.last);
    stopper = std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      STOP_REQUESTED.store(true);
    });
    Einstellung klein = settings;
    klein.last = std::min(settings.last, 0.01f);
    return build_scene(name, geraet, buehne, assets, klein);
  };
  std::vector<std::string> log;
  quorvalen::Run run;
  run_scenes_with(
      PhysikAuftrag{}, run, [&](const std::string& line) { log.push_back(line); }, scenes_, parts);
  if (stopper.joinable()) stopper.join();

  ASSERT_TRUE(run.scenes.has_value());
  const auto& cpu = run.scenes->cpu;
  const auto podium =
      std::find_if(cpu.begin(), cpu.end(), [](const SceneCpu& e) { return e.id == "scene_podium_memory"; });
  ASSERT_NE(podium, cpu.end()) << ::testing::PrintToString(log);
  EXPECT_EQ(podium->frames, 359u);
  EXPECT_GT(podium->physics_fps, 0);
  EXPECT_TRUE(std::regex_match(podium->checksum, std::regex("[0-9a-f]{16}"))) << podium->checksum;
  std::string text;
  write_run_pretty(run, text);
  EXPECT_NE(text.find("\"scene_podium_memory\""), std::string::npos);

  // Then shown: built by the factory, played to its end or cut short, never failing.
  EXPECT_EQ(shown_with.size(), 1u);
  const auto zeigen = std::find_if(log.begin(), log.end(),
                                   [](const std::string& l) { return l.rfind("  ZEIGEN sieger bilder=", 0) == 0; });
  EXPECT_NE(zeigen, log.end()) << ::testing::PrintToString(log);
  for (const std::string& zeile : log) {
    EXPECT_EQ(zeile.find("sieger beim Zeigen"), std::string::npos) << zeile;
    EXPECT_EQ(zeile.find("GPU-Fehler"), std::string::npos) << zeile;
  }
}

}  // namespace
}  // namespace quorvalen
