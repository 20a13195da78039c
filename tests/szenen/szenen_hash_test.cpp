/*
 * Checks the text that describes the scene procedure and the hash recorded from it. The text names
 * the scene order, the pass keys, the timing windows, the frame format, the settings, a digest for
 * each shader piece, and finally the priority. The hash is fixed by the first call for a Run;
 * later calls return the same Scenes object.
 */
#include "szenen/ergebnis/szenen_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "diagnostics/priority_guard.h"
#include "szenen/szenen_shader.h"

namespace quorvalen {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SceneHash, DescriptionNamesTheProcedure) {
  const std::string d = scene_description(0);
  // The description opens with the scene order, card scenes before the closing physics scenes,
  // then a key=scene.pass entry for each pass.
  EXPECT_EQ(d.rfind("szenen|reihenfolge=karte:burnout,boxenstopp,schikane,ziel,jet,schluss:kiesbett,sieger|"
                    "scene_burnout_fill=burnout.rauch,scene_pitstop_rt=boxenstopp.raytracing,",
                    0),
            0u)
      << d;
  EXPECT_TRUE(contains(d,
                       ",scene_gravel_cpu=kiesbett,scene_podium_memory=sieger|fenster=vorlauf:1s,messen:3s,"
                       "aufwaermbild:1,erstes_bild_bis:1s,bilder_in_arbeit:2,spread_ab:0.08,messwert_ab:1ms|"
                       "bild=2560x1440,Rgba16Float,Depth32Float,tiefe_umgekehrt,schatten:2048|"));
  EXPECT_TRUE(contains(d,
                       "|einstellung=Einstellung { faktoren: [1.0, 1.0, 1.0, 1.0], last: 1.0, threads: 0, "
                       "schreibrate: 1500.0 }|shader=gemeinsam:"));
  EXPECT_TRUE(contains(d, ",fluessig:bilder=360,teilchen=800000,h=0.012,rho0=2.6,k=7.714286,k_nah=25.714287,"));
  EXPECT_TRUE(d.ends_with("ohne_schub,bindung:weich-auf-allen-logischen,vorrang:faden-normal|prioritaet=high"));
  // The argument selects the priority named at the end: 0 gives high and 3 gives normal.
  EXPECT_TRUE(scene_description(3).ends_with("|prioritaet=normal"));
  EXPECT_FALSE(contains(d, "kopie"));
  EXPECT_EQ(hashed_scene_shader_pieces().size(), 19u);
}

// Every piece of every module a scene draws with enters the hash with its text's digest; only
// the window's copy, which draws no scene, stays out.
TEST(SceneHash, CoversEveryPieceOfTheScenesShaders) {
  const std::string d = scene_description(0);
  const auto hashed = hashed_scene_shader_pieces();
  for (const SzenenModul& m : scene_shader_modules()) {
    // The window's copy module draws no scene and is left out of the hash.
    if (m.label == "kopie") continue;
    for (std::string_view piece : m.pieces) {
      EXPECT_NE(std::find(hashed.begin(), hashed.end(), piece), hashed.end()) << m.label << ": " << piece;
      // Each piece must appear after "=" or ",", followed by a 16-digit hex digest and then "," or
      // "|".
      EXPECT_TRUE(std::regex_search(d, std::regex("[=,]" + std::string(piece) + ":[0-9a-f]{16}[,|]")))
          << m.label << ": " << piece;
    }
  }
}

TEST(SceneHash, FirstCallDecides) {
  GRANTED_PRIORITY.store(0);
  quorvalen::Run run;
  Scenes& scenes = record_scene_hash(run);
  EXPECT_TRUE(scenes.enabled);
  EXPECT_EQ(run.scene_version, 3u);
  ASSERT_TRUE(run.integrity.scene_hash.has_value());
  const std::string first = *run.integrity.scene_hash;
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);

  scenes.cpu.push_back(SceneCpu{});
  // Would change the description if the hash were recomputed; the second call must keep the first
  // hash.
  GRANTED_PRIORITY.store(1);  // a different description from now on
  Scenes& again = record_scene_hash(run);
  // The same object comes back, and the SceneCpu pushed before survives.
  EXPECT_EQ(&again, &scenes);
  EXPECT_EQ(again.cpu.size(), 1u);
  EXPECT_EQ(run.integrity.scene_hash, first);

  quorvalen::Run other;
  record_scene_hash(other);
  // A fresh Run hashes under priority 1 and so gets a different hash.
  EXPECT_NE(other.integrity.scene_hash, first);
  // Resets the global so later tests see priority 0.
  GRANTED_PRIORITY.store(0);
}

}  // namespace
}  // namespace quorvalen
