// The program's own scenes in a window run on Mesa's software device: built on the real world
// and stage with small loads, measured through the GPU scene runner while the presenter shows
// them in an X11 child window under a private Xvfb. Each of them ends as measured passes or as a
// drop whose reason says the software device was too slow, never as a GPU error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "software_device.h"
#include "szenen/buehne/buehne.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/register/szenen_register.h"
#include "szenen/welt/welt.h"
#include "szenen_anzeige/szenen_lauf_im_fenster.h"

namespace quorvalen {
namespace {

class OwnScenesInTheWindow : public SceneRunInTheWindow {
 protected:
  // The pit stop, which this card cannot measure, is only shown: a few seconds of it instead of
  // the minute its slow frames on the software device would take.
  void SetUp() override {
    setenv("QUORVALEN_TEST_ZEIGEDAUER_MS", "5000", 1);
    SceneRunInTheWindow::SetUp();
  }
  void TearDown() override {
    SceneRunInTheWindow::TearDown();
    unsetenv("QUORVALEN_TEST_ZEIGEDAUER_MS");
  }
};

TEST_F(OwnScenesInTheWindow, EachSceneIsMeasuredOrDroppedForSlownessOnly) {
  auto welt = build_world_assets();
  ASSERT_TRUE(welt.ok()) << welt.fehler();
  const auto geteilt = std::make_shared<const WorldAssets>(std::move(welt.wert()));
  SzenenBausteine parts = default_scene_parts();
  parts.assets = [geteilt] { return Ergebnis<std::shared_ptr<const WorldAssets>>(geteilt); };
  // The runner builds every scene at its nominal load; here a small share of it.
  parts.scene = [](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                   const Einstellung&) {
    Einstellung klein;
    klein.last = 0.02f;
    return build_scene(name, geraet, buehne, assets, klein);
  };
  std::vector<std::string> log;
  quorvalen::Run run;
  run_scenes_with(
      software_card(), run, [&](const std::string& line) { log.push_back(line); }, scenes_, parts);

  ASSERT_TRUE(run.scenes.has_value());
  ASSERT_TRUE(run.integrity.scene_hash.has_value());
  const SceneGpu& card = run.scenes->gpu.at(0);
  const auto erwartet = measurable_scene_passes();
  ASSERT_FALSE(erwartet.empty());
  for (const auto& [englisch, schluessel] : erwartet) {
    const auto gemessen =
        std::find_if(card.passes.begin(), card.passes.end(), [&](const ScenePass& p) { return p.id == schluessel; });
    const auto weggefallen = std::find_if(card.dropped.begin(), card.dropped.end(),
                                          [&](const SceneDropped& d) { return d.scene == englisch; });
    ASSERT_NE(gemessen != card.passes.end(), weggefallen != card.dropped.end()) << englisch;
    if (gemessen != card.passes.end()) {
      EXPECT_GT(gemessen->frames, 0u) << englisch;
      continue;
    }
    // Too slow for the one-second first frame, or no frame inside the measuring window.
    const bool zu_langsam = weggefallen->reason == "first_frame_slow" ||
                            (weggefallen->reason == "device_error" &&
                             weggefallen->detail == std::optional<std::string>("no frame in the measuring window"));
    EXPECT_TRUE(zu_langsam) << englisch << ": " << weggefallen->reason << " " << weggefallen->detail.value_or("");
  }
  const auto beginnt_mit = [&](const std::string& anfang) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(anfang, 0) == 0; });
  };
  // The scenes ran in the window: its surface was configured and kept.
  EXPECT_TRUE(beginnt_mit("  FENSTER format=")) << ::testing::PrintToString(log);
  EXPECT_FALSE(beginnt_mit("  ohne Bild im Fenster"));
  for (const std::string& zeile : log) EXPECT_EQ(zeile.find("GPU-Fehler"), std::string::npos) << zeile;
}

}  // namespace
}  // namespace quorvalen
