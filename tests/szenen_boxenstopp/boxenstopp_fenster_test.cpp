// The pit stop in a window run on a card without ray queries: the runner enters its drop with
// the reason "no_ray_query" in the run record and shows the scene unmeasured in the window.
#include <gtest/gtest.h>

#include <atomic>

#include "bench/stop_flag.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/register/szenen_register.h"
#include "szenen_anzeige/szenen_lauf_im_fenster.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

// The real pit stop with its showing cut to half a second of scene time: each frame on the
// software device takes long, and a few show the way.
class KurzerBoxenstopp : public Szene {
 public:
  KurzerBoxenstopp(std::unique_ptr<Szene> szene, std::atomic<int>& bilder)
      : szene_(std::move(szene)), info_(szene_->szenen_info()), bilder_(bilder) {
    info_.dauer = 0.5f;
  }
  const SzenenInfo& szenen_info() const override { return info_; }
  std::string describe() const override { return szene_->describe(); }
  void record_frame(const Bildziel& ziel, float t) override {
    szene_->record_frame(ziel, t);
    ++bilder_;
  }

 private:
  std::unique_ptr<Szene> szene_;
  SzenenInfo info_;
  std::atomic<int>& bilder_;
};

class PitStopInTheWindow : public SceneRunInTheWindow {};

TEST_F(PitStopInTheWindow, IsDroppedForWantOfRayQueriesAndShownUnmeasured) {
  std::atomic<int> bilder{0};
  SzenenBausteine parts = default_scene_parts();
  parts.assets = [] {
    return Ergebnis<std::shared_ptr<const WorldAssets>>(
        std::shared_ptr<const WorldAssets>(&SceneOnSoftwareGpu::world(), [](const WorldAssets*) {}));
  };
  // Only the pit stop: the other scenes are left out, which drops them at once.
  parts.scene = [&](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets& assets,
                    const Einstellung& einstellung) -> std::unique_ptr<Szene> {
    if (name != "boxenstopp") return nullptr;
    std::unique_ptr<Szene> szene = build_scene(name, geraet, buehne, assets, einstellung);
    if (!szene) return nullptr;
    return std::make_unique<KurzerBoxenstopp>(std::move(szene), bilder);
  };
  std::vector<std::string> log;
  quorvalen::Run run;
  run_scenes_with(
      software_card(), run, [&](const std::string& line) { log.push_back(line); }, scenes_, parts);

  ASSERT_TRUE(run.scenes.has_value());
  const SceneGpu& card = run.scenes->gpu.at(0);
  EXPECT_FALSE(card.ray_query);
  const auto pit_stop = std::find_if(card.dropped.begin(), card.dropped.end(),
                                     [](const SceneDropped& d) { return d.scene == "pitstop"; });
  ASSERT_NE(pit_stop, card.dropped.end());
  EXPECT_EQ(*pit_stop, (SceneDropped{"pitstop", "no_ray_query", "the card offers no ray queries"}));
  for (const ScenePass& pass : card.passes) EXPECT_NE(pass.id, "scene_pitstop_rt");

  // Shown: frames of the real scene went to the window without an error.
  EXPECT_GE(bilder.load(), 2);
  for (const std::string& zeile : log) {
    EXPECT_EQ(zeile.find("boxenstopp beim Zeigen"), std::string::npos) << zeile;
    EXPECT_EQ(zeile.find("GPU-Fehler"), std::string::npos) << zeile;
  }
  const auto gezeigt = std::find_if(log.begin(), log.end(),
                                    [](const std::string& l) { return l.rfind("  angezeigte Bilder: ", 0) == 0; });
  ASSERT_NE(gezeigt, log.end());
  EXPECT_NE(*gezeigt, "  angezeigte Bilder: 0");
}

}  // namespace
}  // namespace quorvalen
