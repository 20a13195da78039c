/*
 * Checks the scene catalogue against its registry rows: lookup by name or number, each pass's
 * record key, how rows and descriptors agree, the orders and pass catalogue derived from the rows,
 * and the factory's fallback. It also covers the default parts of the scene interface, the
 * settings' debug text, how pass amounts scale, and the test load read from the environment. Most
 * tests rebuild a derived view themselves from scene_registry() and compare it with what the code
 * under test returns. The last test changes the process environment and unsets its variable at the
 * end, so later tests see no load setting.
 */
#include "szenen/register/szenen_register.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "szenen/szene.h"

namespace quorvalen {
namespace {

// Names are expected to match regardless of case and of surrounding whitespace, including Unicode
// no-break and ideographic spaces. Numbers are 1-based decimal with no leading zero or sign, so
// "07" and "+1" fail even though 7 and 1 name real rows.
TEST(SceneCatalogue, FindSceneByNameOrNumber) {
  const struct {
    const char* text;
    const char* scene;  // nullptr: none
  } cases[] = {
      {" Burnout\n", "burnout"},
      {"3", "boxenstopp"},
      {"7", "jet"},
      {"\u00a0SIEGER\u3000", "sieger"},
      {"\u212aIESBETT", "kiesbett"},  // the Kelvin sign lower-cases to k
      {"07", nullptr},
      {"+1", nullptr},
      {"", nullptr},
      {" \t", nullptr},
      {"zieldurchfahrt", nullptr},
  };
  for (const auto& c : cases) {
    const SzenenInfo* found = find_scene(c.text);
    if (c.scene == nullptr) {
      EXPECT_EQ(found, nullptr) << c.text;
    } else {
      ASSERT_NE(found, nullptr) << c.text;
      EXPECT_EQ(found->name, c.scene);
    }
  }
  // Probes the upper end of the number range rather than malformed text: with seven rows the text
  // is "8".
  EXPECT_EQ(find_scene(std::to_string(scene_registry().size() + 1)), nullptr);  // the number after the last
}

// find_scene_pass takes a zero-based pass index. A GPU scene answers nothing past its last pass.
// The physics scene kiesbett answers index 5 with its single key.
TEST(SceneCatalogue, FindScenePassGivesTheRecordKey) {
  const struct {
    const char* scene;
    size_t index;
    const char* key;  // nullptr: none
  } cases[] = {
      {"burnout", 0, "scene_burnout_fill"},
      {"boxenstopp", 0, "scene_pitstop_rt"},
      {"schikane", 0, "scene_chicane_bandwidth"},
      {"ziel", 0, "scene_finish_geometry"},
      {"jet", 0, "scene_jet_compute"},
      {"jet", 1, "scene_jet_atomics"},
      {"jet", 2, nullptr},
      {"burnout", 1, nullptr},
      {"kiesbett", 5, "scene_gravel_cpu"},
      {"sieger", 0, "scene_podium_memory"},
  };
  for (const auto& c : cases) {
    // find_scene is dereferenced unchecked, so every scene name in the cases must exist.
    std::optional<std::string_view> key = find_scene_pass(*find_scene(c.scene), c.index);
    if (c.key == nullptr) {
      EXPECT_FALSE(key.has_value()) << c.scene << " " << c.index;
    } else {
      EXPECT_EQ(key, std::optional<std::string_view>(c.key)) << c.scene << " " << c.index;
    }
  }
}

TEST(SceneCatalogue, RowsAndDescriptorsAgree) {
  ASSERT_FALSE(scene_registry().empty());
  for (size_t i = 0; i < scene_registry().size(); ++i) {
    const SzenenEintrag& row = scene_registry()[i];
    const SzenenInfo& info = row.info;
    // Numbers are 1-based and dense in registry order, which is what lets find_scene read "3" as
    // the third row.
    EXPECT_EQ(info.nummer, i + 1);
    // A row is a physics row exactly when it has no GPU passes and names a particle kind other
    // than Keine.
    EXPECT_EQ(info.physik == 1, info.passes.empty()) << info.name;
    EXPECT_EQ(info.physik == 1, row.teilchen != Teilchen::Keine) << info.name;
    // A physics scene has one record key; a GPU scene has one per pass.
    EXPECT_EQ(scene_record_keys(info.name).size(), info.physik ? 1u : info.passes.size()) << info.name;
    EXPECT_NE(scene_english_name(info.name), "unknown");
  }
  EXPECT_EQ(scene_english_name("boxenstopp"), "pitstop");
  // The English-name lookup is case-sensitive: "Jet" is not "jet".
  EXPECT_EQ(scene_english_name("Jet"), "unknown");
  EXPECT_EQ(find_scene("jet")->dauer, 8.4f);
}

// The runners' orders and the pass catalogue follow from the rows: the GPU scenes of a card,
// then the physics scenes at the end, each in catalogue order.
TEST(SceneCatalogue, OrdersComeFromTheRows) {
  std::vector<const SzenenEintrag*> gpu;
  std::vector<const SzenenEintrag*> physics;
  // Splits the rows by the physik flag and keeps catalogue order within each group.
  for (const SzenenEintrag& row : scene_registry()) (row.info.physik ? physics : gpu).push_back(&row);
  EXPECT_EQ(gpu_scenes(), gpu);
  EXPECT_EQ(physics_scenes(), physics);
  ASSERT_FALSE(gpu.empty());
  ASSERT_FALSE(physics.empty());

  // A GPU entry has one line per pass; a physics entry has one line with an empty pass name after
  // the dot.
  std::vector<std::string> expected;  // "key=scene.pass"
  for (const SzenenEintrag* row : gpu)
    for (const SzenenPass& pass : row->info.passes)
      expected.push_back(std::string(pass.wert.schluessel) + "=" + std::string(row->info.name) + "." +
                         std::string(pass.name));
  for (const SzenenEintrag* row : physics)
    expected.push_back(std::string(row->info.physikwert.schluessel) + "=" + std::string(row->info.name) + ".");
  std::vector<std::string> rows;
  for (const SzenenDurchgang& row : scene_pass_catalogue())
    rows.push_back(std::string(row.schluessel) + "=" + std::string(row.szene) + "." + std::string(row.pass));
  EXPECT_EQ(rows, expected);
}

TEST(SceneFactory, ExactNameBuildsItsSceneEveryOtherThePitStop) {
  // Compares addresses, so the factory must hand back the registry row itself.
  for (const SzenenEintrag& row : scene_registry()) EXPECT_EQ(&scene_built_for(row.info.name), &row);
  // Only an exact name builds its own scene. Case, whitespace and number forms that find_scene
  // accepts all fall back to boxenstopp here.
  for (const char* name : {"Jet", "", "jet ", "7", "kiesbett\n", "boxenstop", "unbekannt"})
    EXPECT_EQ(scene_built_for(name).info.name, "boxenstopp") << name;
}

// Overrides only what Szene requires, so physics_time_ready comes from the base class.
struct BareScene : Szene {
  const SzenenInfo& szenen_info() const override { return *find_scene("ziel"); }
  void record_frame(const Bildziel&, float) override {}
  std::string describe() const override { return "nichts"; }
};

TEST(SceneInterface, SceneWithoutPhysicsIsAlwaysReady) {
  BareScene scene;
  // Positive infinity means a scene without physics never waits for its physics.
  EXPECT_TRUE(std::isinf(scene.physics_time_ready()));
  EXPECT_GT(scene.physics_time_ready(), 0.0f);
}

TEST(SceneInterface, SettingsDebugText) {
  EXPECT_EQ(debug_text(Einstellung{}),
            "Einstellung { faktoren: [1.0, 1.0, 1.0, 1.0], last: 1.0, threads: 0, schreibrate: 1500.0 }");
  Einstellung shown;
  shown.threads = 6;
  shown.last = 0.53125f;
  shown.faktoren[1] = 0.25f;
  EXPECT_EQ(debug_text(shown),
            "Einstellung { faktoren: [1.0, 0.25, 1.0, 1.0], last: 0.53125, threads: 6, schreibrate: 1500.0 }");
}

TEST(SceneInterface, PassAmountsScaleWithTheirFactorAndTheLoad) {
  struct Fall {
    float faktor, last, nominal;
    std::uint32_t menge;
  };
  // Worked cases: 0.375 × 1 × 4 = 1.5 gives 2, so the product is not truncated. 0.18 and negative
  // products are raised to 1. 1e6 × 1e6 × 1800 exceeds 32 bits and saturates at 4294967295.
  for (const Fall f :
       {Fall{1, 1, 1800, 1800}, Fall{1, 1, 18000000, 18000000}, Fall{1, 1, 4, 4}, Fall{0.5f, 0.25f, 4, 1},
        Fall{1, 0.0001f, 1800, 1}, Fall{-1, 1, 1800, 1}, Fall{1, 1.0f / 30, 1800, 60}, Fall{0.125f, 1, 4, 1},
        Fall{0.375f, 1, 4, 2}, Fall{1e6f, 1e6f, 1800, 4294967295u}}) {
    Einstellung e;
    // The factor index 1 matches the pass index 1 passed to scaled_pass_amount.
    e.faktoren[1] = f.faktor;
    e.last = f.last;
    EXPECT_EQ(scaled_pass_amount(e, 1, f.nominal), f.menge) << f.faktor << " x " << f.nominal << " x " << f.last;
  }
}

// The test setting sets the load and nothing else; a value out of range or not a plain number
// leaves the nominal settings, as no variable does.
TEST(SceneInterface, RunSettingsTakeTheTestLoadOnlyFromAValidValue) {
  const char* const name = "QUORVALEN_TEST_SZENENLAST_PROMILLE";
  const struct {
    const char* value;  // nullptr: not set
    float last;
  } cases[] = {{nullptr, 1.0f}, {"1000", 1.0f}, {"250", 0.25f}, {"1", 0.001f}, {"0", 1.0f},
               {"1001", 1.0f},  {"", 1.0f},     {"-5", 1.0f},   {"25x", 1.0f}, {"0.5", 1.0f}};
  for (const auto& c : cases) {
    if (c.value == nullptr) unsetenv(name);
    else setenv(name, c.value, 1);
    const Einstellung settings = run_settings();
    Einstellung expected;
    expected.last = c.last;
    // Comparing the whole debug text also catches a change to any field other than the load.
    EXPECT_EQ(debug_text(settings), debug_text(expected)) << (c.value ? c.value : "(not set)");
  }
  unsetenv(name);
}

}  // namespace
}  // namespace quorvalen
