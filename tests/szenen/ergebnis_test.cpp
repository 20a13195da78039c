/*
 * Checks how a scene run turns raw frame times into results: record_measured_frame keeps only
 * frames inside the measuring window, frame_statistics and quantile_index compute median, relative
 * MAD, spread and quantiles, evaluate_measurement derives the control time and the longest job,
 * and build_scene_results produces one ScenePass per pass of the scene. Further tests cover how
 * each SzenenAusgang outcome is shown and turned into a drop reason, how record_scene_drop writes
 * notes into the global DIAGNOSTICS, and how abort and panic texts are formed. Scenes are looked
 * up by name in the scene register.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "diagnostics/diagnostics.h"
#include "plattform/fatal.h"
#include "szenen/ergebnis/ausgang.h"
#include "szenen/ergebnis/messung.h"
#include "szenen/geraet/abbruch.h"
#include "szenen/register/szenen_register.h"

namespace quorvalen {
namespace {

// Dereferences the lookup directly, so it is only called with names present in the register.
const SzenenInfo& scene(const char* name) { return *find_scene(name); }

TEST(MeasuredFrames, OnlyTheMeasuringWindowCounts) {
  // Three passes, so three lists of per-pass times.
  SzenenMessung m(3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Starts before 1 s, NaN, and starts at or after 4 s are all rejected, so nothing is recorded,
  // not even first_t.
  for (double t : {0.999, nan, 4.0, 4.5}) record_measured_frame(m, t, 0.01, {1.0, 2.0, 3.0});
  EXPECT_EQ(m.count, 0u);
  EXPECT_FALSE(m.first_t.has_value());

  // A missing pass time is skipped for that pass only; the frame itself still counts.
  record_measured_frame(m, 1.0, 0.02, {1.5, std::nullopt, 0.5});
  // A list of two times leaves the third pass without an entry for this frame.
  record_measured_frame(m, 3.99, 0.5, {2.5, 4.0});
  EXPECT_EQ(m.count, 2u);
  EXPECT_EQ(m.first_t, 1.0);
  EXPECT_DOUBLE_EQ(m.end_t, 4.49);  // the frame at 3.99 s counts although it ends after 4 s
  // Frame durations are stored in milliseconds, so 0.02 s becomes 20.0.
  EXPECT_EQ(m.frame_ms, (std::vector<double>{20.0, 500.0}));
  EXPECT_EQ(m.pair_ms[0], (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(m.pair_ms[1], (std::vector<double>{4.0}));
  // pair_t keeps the frame start of each stored pass time, so pass 1 has only 3.99.
  EXPECT_EQ(m.pair_t[1], (std::vector<double>{3.99}));
  EXPECT_EQ(m.pair_ms[2], (std::vector<double>{0.5}));
}

TEST(FrameStatistics, MedianMadSpreadAndQuantiles) {
  // An empty input gives n 0 and zero statistics instead of failing.
  const Statistik none = frame_statistics({});
  EXPECT_EQ(none.n, 0u);
  EXPECT_EQ(none.median, 0.0);

  const Statistik two = frame_statistics({4.0, 2.0});
  EXPECT_EQ(two.median, 3.0);
  // The median of {2, 4} is 3; both deviations are 1, so the MAD is 1 and relative to the median
  // 1/3.
  EXPECT_DOUBLE_EQ(two.mad_rel, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(two.spread_rel, 2.0 / 3.0);  // p5 index r(0.05) = 0, p95 index r(0.95) = 1
  EXPECT_EQ(two.min, 2.0);
  EXPECT_EQ(two.max, 4.0);

  // quantile_index rounds q * (n - 1): 0.05 * 20 = 1 and 0.95 * 20 = 19.
  EXPECT_EQ(quantile_index(21, 0.05), 1u);
  EXPECT_EQ(quantile_index(21, 0.95), 19u);
  EXPECT_EQ(quantile_index(11, 0.05), 1u);  // 0.5 rounds away from zero

  const Statistik zero = frame_statistics({0.0, 0.0, 5.0});
  // With a median of 0 the relative values are set to 0 rather than divided by zero.
  EXPECT_EQ(zero.mad_rel, 0.0);
  EXPECT_EQ(zero.spread_rel, 0.0);
}

// Builds a measurement holding the given per-pass times and a single 16 ms frame, the parts
// build_scene_results reads.
SzenenMessung measurement_of(const std::vector<std::vector<double>>& pairs) {
  SzenenMessung m(pairs.size());
  m.pair_ms = pairs;
  m.count = 1;
  m.frame_ms = {16.0};
  return m;
}

TEST(SceneResults, StatusAndFieldsPerPass) {
  const struct {
    std::vector<double> times;
    const char* status;
    bool has_ms;
  } cases[] = {
      {{0.8, 0.8, 0.8}, "under_1ms", false},
      {{}, "under_1ms", false},
      {{11.5, 12.5, 13.5}, "ok", true},              // relative MAD exactly 0.08
      {{11.49875, 12.5, 13.50125}, "spread", true},  // 0.0801
  };
  // The first list is burnout's only pass and {3.0, 5.0} gives the control median 4.0; a median
  // under 1 ms or no times at all reports under_1ms without ms, fps or quantiles, and a relative
  // MAD above 0.08 reports spread while exactly 0.08 is ok.
  for (const auto& c : cases) {
    SzenenMessung m = measurement_of({c.times, {3.0, 5.0}});
    const MessAuswertung a = evaluate_measurement(m);
    std::vector<ScenePass> passes = build_scene_results(scene("burnout"), m, a.control, a.frames, a.longest_ms);
    ASSERT_EQ(passes.size(), 1u);
    const ScenePass& p = passes[0];
    EXPECT_EQ(p.id, "scene_burnout_fill");
    EXPECT_EQ(p.status, c.status) << c.times.size();
    EXPECT_EQ(p.ms.has_value(), c.has_ms);
    EXPECT_EQ(p.fps.has_value(), c.has_ms);
    EXPECT_EQ(p.p5_ms.has_value(), c.has_ms);
    EXPECT_EQ(p.frames, c.times.size());
    EXPECT_EQ(p.control_ms, 4.0);
    EXPECT_EQ(p.frame_ms, 16.0);
    // The longest job is present even when the pass list is empty, since the control list still
    // has times.
    ASSERT_TRUE(p.longest_job_ms.has_value());
  }
}

TEST(SceneResults, BothJetPassesWithQuantiles) {
  std::vector<double> smoke;
  for (int i = 1; i <= 21; ++i) smoke.push_back(i);
  SzenenMessung m = measurement_of({smoke, {2.0}, {}});
  const MessAuswertung a = evaluate_measurement(m);
  // The third list is empty, so there is no control time; the longest job is the largest time over
  // all lists, 21.
  EXPECT_FALSE(a.control.has_value());
  EXPECT_EQ(a.longest_ms, 21.0);
  std::vector<ScenePass> passes = build_scene_results(scene("jet"), m, a.control, a.frames, a.longest_ms);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].id, "scene_jet_compute");
  // The median of 1 to 21 is 11; p5 index 1 and p95 index 19 select 2 and 20.
  EXPECT_EQ(passes[0].ms, 11.0);
  EXPECT_DOUBLE_EQ(*passes[0].fps, 1000.0 / 11.0);
  EXPECT_EQ(passes[0].p5_ms, 2.0);
  EXPECT_EQ(passes[0].p95_ms, 20.0);
  EXPECT_FALSE(passes[0].control_ms.has_value());
  EXPECT_EQ(passes[1].id, "scene_jet_atomics");
  EXPECT_EQ(passes[1].ms, 2.0);
}

TEST(SceneOutcomes, DisplayReasonAndDetail) {
  const struct {
    SzenenAusgang outcome;
    const char* display;
    const char* reason;
    const char* detail;  // nullptr: none
  } cases[] = {
      {ausgang::KeineZeitstempel{}, "die Karte hat keine Zeitstempel (TIMESTAMP_QUERY), die Szene misst hier nicht",
       "no_timestamps", nullptr},
      {ausgang::ErstesBild{1.0001, 0.25, 1.0},
       "erstes Bild 1.000 s (nach dem Aufwaermbild, 0.250 s), Grenze 1.000 s (E-148 c) - uebersprungen",
       "first_frame_slow", "first frame 1.000 s after a warm-up frame of 0.250 s, limit 1.000 s (E-148 c)"},
      {ausgang::KeinBild{}, "kein Bild im Messfenster (Karte zu langsam?)", "device_error",
       "no frame in the measuring window"},
      {ausgang::DurchgangOhneZeit{"funken"}, "Durchgang funken ohne gueltige Zeitstempel", "no_timestamps",
       "pass funken without valid timestamps"},
      {ausgang::Fehler{"GPU-Fehler: Panik"}, "GPU-Fehler: Panik", "device_error", "GPU error: panic"},
  };
  // The shown text is German while drop reason and detail are English; only KeineZeitstempel has
  // no detail.
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_scene_outcome(c.outcome), c.display);
    std::optional<Wegfallgrund> grund = drop_reason(c.outcome, false);
    ASSERT_TRUE(grund.has_value());
    EXPECT_EQ(grund->reason, c.reason);
    EXPECT_EQ(grund->detail, c.detail ? std::optional<std::string>(c.detail) : std::nullopt);

    // With a lost device every outcome here becomes device_lost, with the English form of its
    // shown text as detail.
    std::optional<Wegfallgrund> lost = drop_reason(c.outcome, true);
    EXPECT_EQ(lost->reason, "device_lost");
    EXPECT_EQ(lost->detail, fmt_abort_cause(c.display));
  }
  EXPECT_EQ(fmt_scene_outcome(ausgang::Angehalten{}), "angehalten");
  // A halted scene is no drop, so no reason is given even with a lost device.
  EXPECT_FALSE(drop_reason(ausgang::Angehalten{}, true).has_value());
}

class SceneDrops : public ::testing::Test {
 protected:
  // DIAGNOSTICS is global; taking its notes before and after each test keeps one test from seeing
  // another's drops.
  void SetUp() override { DIAGNOSTICS.take(); }
  void TearDown() override { DIAGNOSTICS.take(); }
};

TEST_F(SceneDrops, JetDropNotesBothKeysWithTheCardSuffix) {
  // The control byte in the detail is removed before storing, leaving "panic: kaputt".
  SceneDropped d = record_scene_drop("jet", "device_error", "panic:\x01 kaputt", "_g1");
  EXPECT_EQ(d.scene, "jet");
  EXPECT_EQ(d.reason, "device_error");
  EXPECT_EQ(d.detail, "panic: kaputt");
  std::optional<Diagnostics> notes = DIAGNOSTICS.take();
  ASSERT_TRUE(notes.has_value());
  // Jet has two passes, so one note per pass key, each with the suffix _g1 and the reason joined
  // with the detail.
  ASSERT_EQ(notes->dropped.size(), 2u);
  EXPECT_EQ(notes->dropped[0].core, "scene_jet_compute_g1");
  EXPECT_EQ(notes->dropped[0].reason, "device_error: panic: kaputt");
  EXPECT_EQ(notes->dropped[1].core, "scene_jet_atomics_g1");
}

TEST_F(SceneDrops, UnknownSceneAndEmptyDetail) {
  SceneDropped d = record_scene_drop("Jet", "no_timestamps", "\x01\x02", "");
  // Scene names match exactly, so "Jet" is unknown, and a detail of only control bytes becomes no
  // detail.
  EXPECT_EQ(d.scene, "unknown");
  EXPECT_FALSE(d.detail.has_value());
  EXPECT_FALSE(DIAGNOSTICS.take().has_value());  // no record key, nothing noted

  SceneGpu entry;
  const SzenenInfo* scenes[] = {find_scene("burnout"), find_scene("ziel")};
  // Adds one drop per scene to the entry; the ziel scene is recorded under the name finish.
  drop_scene_for_device_error("", entry, scenes, "no device: x");
  ASSERT_EQ(entry.dropped.size(), 2u);
  EXPECT_EQ(entry.dropped[1], (SceneDropped{"finish", "device_error", "no device: x"}));
}

TEST(AbortTexts, EnglishFormsAndFailureTexts) {
  // Only the German terms are replaced; the rest of the text, such as "weg", stays.
  EXPECT_EQ(fmt_abort_cause("Geraetverlust (Unknown) weg"), "device lost (Unknown) weg");
  EXPECT_EQ(fmt_abort_cause("GPU-Fehler: Panik, kuenstlich ausgeloest; Geraetverlust"),
            "GPU error: panic, artificially triggered; device lost");

  // Throws the value and hands the caught exception to panic_payload_text.
  auto text_of = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return panic_payload_text(std::current_exception());
    }
  };
  EXPECT_EQ(text_of(std::runtime_error("zu wenig Speicher")), "zu wenig Speicher");
  EXPECT_EQ(text_of(FatalUnwind{FatalInfo{"x.cpp", 1, 1, std::string("Szene kaputt")}}), "Szene kaputt");
  // A FatalUnwind without a message yields unbekannt, as does a thrown int.
  EXPECT_EQ(text_of(FatalUnwind{FatalInfo{"x.cpp", 1, 1, std::nullopt}}), "unbekannt");
  EXPECT_EQ(text_of(42), "unbekannt");
}

}  // namespace
}  // namespace quorvalen
