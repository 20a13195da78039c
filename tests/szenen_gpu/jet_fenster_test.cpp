// The jet scene in a window run: the runner measures it on Mesa's software device while the
// presenter shows its frames in a real X11 child window under a private Xvfb. Both of its passes
// reach the run record as measured passes, or the scene is dropped because the software device
// was too slow for it; it never fails on the GPU.
#include <gtest/gtest.h>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "run_record/run_json.h"
#include "software_device.h"
#include "szenen/anzeige/szenen_fenster.h"
#include "szenen/lauf/szenen_fabrik.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/welt/welt.h"
#include "szenen_anzeige/x11_fenster.h"
#include "szenen_anzeige/xvfb_server.h"
#include "szenen_buehne/probe_welt.h"
#include "test_szene.h"

namespace quorvalen {
namespace {

class JetInTheWindow : public SoftwareSceneGpu {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    x11_ = std::make_unique<X11Fenster>(xvfb_.display(), 320, 180);
    ASSERT_TRUE(x11_->offen());
    set_scene_window(std::make_shared<SzenenFenster>(x11_->display(), x11_->kind(), 320, 180, 60));
    SoftwareSceneGpu::SetUp();
    SCENES_WANTED.store(true);
    STOP_REQUESTED.store(false);
    DIAGNOSTICS.take();
  }
  void TearDown() override {
    set_scene_window(nullptr);
    SCENES_WANTED.store(false);
    DIAGNOSTICS.take();
    SoftwareSceneGpu::TearDown();
  }

  XvfbServer xvfb_;
  std::unique_ptr<X11Fenster> x11_;
};

TEST_F(JetInTheWindow, BothPassesAreMeasuredOrTheSceneIsDroppedForSlowness) {
  SzenenBausteine parts;
  parts.assets = [] { return Ergebnis<std::shared_ptr<const WorldAssets>>(std::make_shared<const WorldAssets>()); };
  parts.stage = [](const SzenenGeraet& geraet, const WorldAssets&) {
    return std::make_shared<Buehne>(build_stage(geraet, make_probe_car(), [] { return make_probe_track(); }));
  };
  // The jet itself at a small share of its load; the card's other scenes as light stand-ins.
  parts.scene = [](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                   const Einstellung&) -> std::unique_ptr<Szene> {
    if (name != "jet") {
      return std::make_unique<TestSzene>(*find_scene(name), 2.0f, Stoerung::Keine, geraet, buehne, 4, false);
    }
    Einstellung klein;
    klein.last = 0.02f;
    return build_scene(name, geraet, buehne, assets, klein);
  };
  std::vector<std::string> log;
  quorvalen::Run run;
  run_scenes_with(software_card(), run, [&](const std::string& line) { log.push_back(line); }, parts);

  ASSERT_TRUE(run.scenes.has_value());
  const SceneGpu& card = run.scenes->gpu.at(0);
  std::vector<const ScenePass*> jet_passes;
  for (const ScenePass& p : card.passes) {
    if (p.id.rfind("scene_jet_", 0) == 0) jet_passes.push_back(&p);
  }
  const auto drop =
      std::find_if(card.dropped.begin(), card.dropped.end(), [](const SceneDropped& d) { return d.scene == "jet"; });
  if (drop == card.dropped.end()) {
    ASSERT_EQ(jet_passes.size(), 2u);
    EXPECT_EQ(jet_passes[0]->id, "scene_jet_compute");
    EXPECT_EQ(jet_passes[1]->id, "scene_jet_atomics");
    for (const ScenePass* p : jet_passes) EXPECT_GT(p->frames, 0u) << p->id;
  } else {
    EXPECT_TRUE(jet_passes.empty());
    // Too slow for the one-second first frame, or no frame inside the measuring window.
    const bool zu_langsam = drop->reason == "first_frame_slow" ||
                            (drop->reason == "device_error" &&
                             drop->detail == std::optional<std::string>("no frame in the measuring window"));
    EXPECT_TRUE(zu_langsam) << drop->reason << " " << drop->detail.value_or("");
  }
  const auto shown =
      std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("  FENSTER ", 0) == 0; });
  EXPECT_NE(shown, log.end()) << "the scenes were not shown in the window";
  for (const std::string& zeile : log) EXPECT_EQ(zeile.find("GPU-Fehler"), std::string::npos) << zeile;

  // What the record carries reads back the same.
  std::string text;
  write_run_pretty(run, text);
  JsonResult<quorvalen::Run> back = read_run_json(text);
  ASSERT_TRUE(back.ok()) << text;
  EXPECT_EQ(back.value().scenes, run.scenes);
}

}  // namespace
}  // namespace quorvalen
