// The GPU scene runner on Mesa's software Vulkan device with small test scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <regex>

#include "diagnostics/diagnostics.h"
#include "run_record/run_json.h"
#include "software_device.h"
#include "szenen/anzeige/szenen_fenster.h"
#include "szenen/lauf/szenen_lauf.h"
#include "szenen/messen/messen.h"
#include "szenen/physik/plan.h"
#include "szenen/register/szenen_register.h"
#include "szenen/welt/welt.h"
#include "szenen_anzeige/fenster_unter_xvfb.h"
#include "szenen_buehne/probe_welt.h"
#include "szenen_gpu/scene_events.h"
#include "szenen_physik/physik_fixtures.h"
#include "test_szene.h"

namespace quorvalen {

namespace {

// Scene time each test scene runs before it ends; the run-time check below uses it as a lower
// bound, e.g. five measured scenes must take more than 5 × 2 = 10 s.
constexpr float TEST_DURATION_S = 2.0f;

// Counts the entries of /proc/self/task, one per thread of this process on Linux, so a count taken
// before and after a run shows whether any thread a scene started was left running.
size_t process_threads() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// Whole-line equality, not a substring search, so expected log lines must match exactly, including
// their leading spaces.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class GpuSceneRunner : public SoftwareSceneGpu {
 protected:
  // The base SetUp must come first because device() needs its instance and adapters. Opening the
  // first device here starts the driver's long-lived threads before any test counts threads, so
  // they are not counted as leaked.
  void SetUp() override {
    SoftwareSceneGpu::SetUp();
    // With this left false the runner does nothing and returns 0.0, as
    // NotWantedOrStoppedRunsNothing shows.
    scenes_.SCENES_WANTED.store(true);
    STOP_REQUESTED.store(false);
    // Takes and discards diagnostics left by an earlier test, so DIAGNOSTICS.take() later sees
    // only this test's notes.
    DIAGNOSTICS.take();
    // Installs a hook that ignores the FatalInfo it receives.
    set_fatal_hook([](const FatalInfo&) {});
    // The driver's own worker threads start with the first device and stay for the process.
    device();
  }
  // Clears the stop flag a test may have set, discards pending diagnostics and removes the hook,
  // then tears down the base last, in the reverse order of SetUp.
  void TearDown() override {
    STOP_REQUESTED.store(false);
    DIAGNOSTICS.take();
    take_fatal_hook();
    SoftwareSceneGpu::TearDown();
  }

  // The parts with a test scene per name; faults by scene name. Light scenes draw no stage frame.
  SzenenBausteine parts(std::map<std::string, Stoerung> faults = {}, bool light = false) {
    SzenenBausteine p;
    p.assets = [] { return Ergebnis<std::shared_ptr<const WorldAssets>>(std::make_shared<const WorldAssets>()); };
    // Each call counts one more stage. built_on_ stores that count, so a higher number for a later
    // scene shows the stage, and with it the device, was rebuilt.
    p.stage = [this](const SzenenGeraet& geraet, const WorldAssets&) {
      ++stages_;
      return std::make_shared<Buehne>(build_stage(geraet, make_probe_car(), [] { return make_probe_track(); }));
    };
    // faults is captured by value, so the lambda keeps its own copy after parts() returns. It also
    // captures this, so the returned parts must not outlive the fixture.
    p.scene = [this, faults, light](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                    const WorldAssets&, const Einstellung&) -> std::unique_ptr<Szene> {
      // Scenes with no entry in faults get Stoerung::Keine. Keys are the German scene names
      // (schikane, ziel), not the English names used in drops.
      auto fault = faults.find(std::string(name));
      built_on_[std::string(name)] = stages_;
      // The burnout's pass draws enough layers to take more than a millisecond.
      return std::make_unique<TestSzene>(*find_scene(name), TEST_DURATION_S,
                                         fault == faults.end() ? Stoerung::Keine : fault->second, geraet, buehne,
                                         name == "burnout" ? 400 : 4, !light);
    };
    return p;
  }

  // Returns the seconds the runner reports for the card, which is 0.0 when nothing ran. Every log
  // line is appended to log_ in order.
  double run_card(const SzenenBausteine& p, quorvalen::Run& run) {
    return run_scenes_with(
        software_card(), run, [this](const std::string& line) { log_.push_back(line); }, scenes_, p);
  }

  int stages_ = 0;                       // stages built, one per device
  std::map<std::string, int> built_on_;  // scene -> the number of the stage it was built on
  std::vector<std::string> log_;
  SzenenSitzung scenes_;
};

// Every scene of the card but the pit stop (no ray queries here) is measured, in scene and pass
// order, unless the software device was too slow on a busy machine (a first frame above a
// second, or no frame in the measuring window); at least one is measured. The measured passes
// by key.
std::map<std::string, const ScenePass*> measured_or_too_slow(const SceneGpu& card) {
  // Walks the expected passes in run order with one cursor into card.passes. Passes must therefore
  // appear in the same order, with dropped scenes skipped: expected A, B, C with B's scene dropped
  // must give passes [A, C], and next_pass ends at 2.
  std::map<std::string, const ScenePass*> measured;
  size_t next_pass = 0;
  for (const auto& [english, key] : measurable_scene_passes()) {
    auto drop = std::find_if(card.dropped.begin(), card.dropped.end(),
                             [&](const SceneDropped& d) { return d.scene == english; });
    if (drop != card.dropped.end()) {
      // This check accepts the no-frame detail whatever the reason is. It does not require
      // device_error, unlike the other window tests.
      const bool too_slow = drop->reason == "first_frame_slow" || drop->detail == "no frame in the measuring window";
      EXPECT_TRUE(too_slow) << english << ": " << drop->reason << ": " << drop->detail.value_or("");
      continue;
    }
    // Reports the missing key and carries on, so one failed run lists every missing pass instead
    // of stopping at the first.
    if (next_pass >= card.passes.size()) {
      ADD_FAILURE() << key << " is missing";
      continue;
    }
    EXPECT_EQ(card.passes[next_pass].id, key);
    measured[std::string(key)] = &card.passes[next_pass++];
  }
  // The cursor must have used up every pass, so the card holds no pass beyond the expected ones.
  EXPECT_EQ(next_pass, card.passes.size());
  EXPECT_FALSE(measured.empty());
  auto pit_stop = std::find_if(card.dropped.begin(), card.dropped.end(),
                               [](const SceneDropped& d) { return d.scene == "pitstop"; });
  EXPECT_NE(pit_stop, card.dropped.end());
  if (pit_stop != card.dropped.end())
    EXPECT_EQ(*pit_stop, (SceneDropped{"pitstop", "no_ray_query", "the card offers no ray queries"}));
  // The pointers point into card.passes and are valid only while card lives.
  return measured;
}

TEST_F(GpuSceneRunner, CardScenesAreMeasuredAndTheRecordReadsBack) {
  quorvalen::Run run;
  // Taken after SetUp has started the driver's threads, so only threads started by the run can
  // change the count.
  const size_t threads_before = process_threads();
  const double seconds = run_card(parts(), run);
  // No device, stage or thread of a scene outlives it.
  EXPECT_EQ(process_threads(), threads_before);

  ASSERT_TRUE(run.scenes.has_value());
  EXPECT_EQ(run.scene_version, 3u);
  ASSERT_EQ(run.scenes->gpu.size(), 1u);
  const SceneGpu& card = run.scenes->gpu[0];
  EXPECT_EQ(card.gpu, 0u);
  EXPECT_EQ(card.compiler, "spirv");
  EXPECT_FALSE(card.ray_query);
  // Present whenever the card got a device; CardLevelFailuresDropEveryScene expects it absent.
  ASSERT_TRUE(card.prep_s.has_value());

  const std::map<std::string, const ScenePass*> passes = measured_or_too_slow(card);
  // Every measured scene ran its whole duration; one dropped for a slow first frame ends early.
  const size_t measured_scenes = gpu_scenes().size() - card.dropped.size();  // the pit stop is always dropped
  // A scene dropped for a slow first frame does not count toward this bound, because it ends
  // early.
  EXPECT_GT(seconds, static_cast<double>(measured_scenes) * TEST_DURATION_S);
  for (const auto& [id, pass] : passes) {
    EXPECT_GT(pass->frames, 0u) << id;
    ASSERT_TRUE(pass->control_ms && pass->frame_ms && pass->longest_job_ms) << id;
    EXPECT_GT(*pass->control_ms, 0.0);
    // The longest job includes the control time, so it can never be shorter.
    EXPECT_GE(*pass->longest_job_ms, *pass->control_ms);
    EXPECT_GT(*pass->frame_ms, 0.0);
    // A time is recorded exactly when the pass took at least a millisecond. The burnout's 400
    // layers aim to get past that threshold.
    EXPECT_EQ(pass->ms.has_value(), pass->status != "under_1ms") << id;
  }
  // Skipped when the burnout was dropped as too slow and so has no pass.
  if (passes.count("scene_burnout_fill")) {
    const ScenePass& burnout = *passes.at("scene_burnout_fill");
    ASSERT_TRUE(burnout.ms && burnout.fps && burnout.p5_ms && burnout.p95_ms && burnout.mad_pct);
    EXPECT_GE(*burnout.ms, 1.0);
    // fps must be the reciprocal of ms, e.g. ms 2.5 gives fps 400.
    EXPECT_NEAR(*burnout.fps, 1000.0 / *burnout.ms, 1e-9);
    // Together these checks enforce p5 ≤ mean ≤ p95 ≤ longest job.
    EXPECT_LE(*burnout.p5_ms, *burnout.ms);
    EXPECT_GE(*burnout.p95_ms, *burnout.ms);
    EXPECT_GE(*burnout.longest_job_ms, *burnout.p95_ms);
  }
  EXPECT_TRUE(
      contains(log_, "  boxenstopp ohne Raytracing: die Karte hat keine Ray Queries - gezeigt, nicht gemessen"));
  // rfind(prefix, 0) == 0 is a prefix test: the first log line is the card header naming the
  // adapter as card 1.
  EXPECT_EQ(log_[0].rfind("Szenen auf " + adapters_[0].facts.name + " - KARTE 1  ", 0), 0u) << log_[0];

  std::string text;
  // Round trip through pretty JSON. The scene results and the scene hash must read back equal to
  // what was written.
  write_run_pretty(run, text);
  JsonResult<quorvalen::Run> back = read_run_json(text);
  ASSERT_TRUE(back.ok()) << text;
  EXPECT_EQ(back.value().scenes, run.scenes);
  EXPECT_EQ(back.value().integrity.scene_hash, run.integrity.scene_hash);
}

TEST_F(GpuSceneRunner, NotWantedOrStoppedRunsNothing) {
  quorvalen::Run run;
  scenes_.SCENES_WANTED.store(false);
  // With scenes not wanted, nothing runs; a requested stop does the same. In neither case is a
  // scene result or a log line left behind.
  EXPECT_EQ(run_card(parts(), run), 0.0);
  scenes_.SCENES_WANTED.store(true);
  STOP_REQUESTED.store(true);
  EXPECT_EQ(run_card(parts(), run), 0.0);
  EXPECT_FALSE(run.scenes.has_value());
  EXPECT_TRUE(log_.empty());
}

struct ExpectedDrop {
  std::string_view scene;
  const char* reason;
  // Matched with std::regex_match, which must cover the whole text, so patterns end in .* where
  // the text goes on.
  const char* detail;  // a regular expression
};

void expect_drops(const SceneGpu& card, const std::vector<ExpectedDrop>& expected) {
  // This ASSERT ends only this helper, not the calling test; the test's later checks still run.
  ASSERT_EQ(card.dropped.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(card.dropped[i].scene, expected[i].scene);
    EXPECT_EQ(card.dropped[i].reason, expected[i].reason) << expected[i].scene;
    ASSERT_TRUE(card.dropped[i].detail.has_value()) << expected[i].scene;
    EXPECT_TRUE(std::regex_match(*card.dropped[i].detail, std::regex(expected[i].detail)))
        << expected[i].scene << ": " << *card.dropped[i].detail;
  }
}

// Light scenes, with one fault in each measurable scene, so no pass is measured. Drops come in
// scene order with the pit stop in between.
TEST_F(GpuSceneRunner, FailuresOfTheDeviceOrTheSceneGetANewDevice) {
  quorvalen::Run run;
  run_card(parts({{"burnout", Stoerung::Validierungsfehler},
                  {"schikane", Stoerung::Ausnahme},
                  {"ziel", Stoerung::GeraetZerstoert},
                  {"jet", Stoerung::FatalerFehler}},
                 true),
           run);
  ASSERT_TRUE(run.scenes.has_value());
  const SceneGpu& card = run.scenes->gpu.at(0);
  EXPECT_TRUE(card.passes.empty());
  expect_drops(card, {{"burnout", "device_error", "GPU error: Buffer usages .* is invalid.*"},
                      {"pitstop", "no_ray_query", "the card offers no ray queries"},
                      {"chicane", "device_error", "panic: Testszene wirft"},
                      {"finish", "device_lost", "device lost \\(Destroyed\\) Device was destroyed\\."},
                      {"jet", "device_error", "panic: Testszene am Ende"}});
  // A validation error leaves the device usable; a failure thrown in a scene and a lost device
  // do not.
  EXPECT_EQ(built_on_, (std::map<std::string, int>{{"burnout", 1}, {"schikane", 1}, {"ziel", 2}, {"jet", 3}}));
  EXPECT_TRUE(contains(log_, "  WEGFALL schikane Panik: Testszene wirft"));
  EXPECT_TRUE(contains(log_, "  Geraet nach dem Wegfall von schikane neu angelegt"));
  EXPECT_TRUE(contains(log_, "  Geraet nach dem Wegfall von ziel neu angelegt"));

  std::optional<Diagnostics> notes = DIAGNOSTICS.take();
  ASSERT_TRUE(notes.has_value());
  // Taking it a second time would find nothing, since take() empties it. With one entry per key in
  // scene order, jet's first key sits at index 4, after burnout, pitstop, chicane and finish. Its
  // key carries the card suffix _g1 from software_card().
  ASSERT_EQ(notes->dropped.size(), 6u);  // jet has two keys
  EXPECT_EQ(notes->dropped[4].core, "scene_jet_compute_g1");
  EXPECT_EQ(notes->dropped[4].reason, "device_error: panic: Testszene am Ende");
}

TEST_F(GpuSceneRunner, SlowOrEmptyMeasurementsKeepTheDevice) {
  std::vector<std::string> forwarded;
  // The lambda holds forwarded by reference. The forwarder is cleared again before forwarded goes
  // out of scope, so it never points at a dead vector.
  set_log_line_forwarder([&](const std::string& line) { forwarded.push_back(line); });
  quorvalen::Run run;
  run_card(parts({{"burnout", Stoerung::LangsamesErstesBild},
                  {"schikane", Stoerung::KurzeSzene},
                  {"ziel", Stoerung::OhneDurchgangszeit}},
                 true),
           run);
  set_log_line_forwarder({});
  const SceneGpu& card = run.scenes->gpu.at(0);
  // The first-frame pattern requires at least one whole second over a limit of 1.000 s.
  expect_drops(
      card, {{"burnout", "first_frame_slow",
              "first frame [1-9][0-9]*\\.[0-9]{3} s after a warm-up frame of [0-9.]+ s, limit 1\\.000 s \\(E-148 c\\)"},
             {"pitstop", "no_ray_query", "the card offers no ray queries"},
             {"chicane", "device_error", "no frame in the measuring window"},
             {"finish", "no_timestamps", "pass konfetti without valid timestamps"}});
  // Only jet is left unfaulted, so both of its passes remain, the compute pass first.
  ASSERT_EQ(card.passes.size(), 2u);
  EXPECT_EQ(card.passes[0].id, "scene_jet_compute");
  // One stage for the whole run shows that none of these drops replaced the device.
  EXPECT_EQ(stages_, 1);
  EXPECT_TRUE(contains(log_, "  WEGFALL ziel grund=no_timestamps: Durchgang konfetti ohne gueltige Zeitstempel"));
  EXPECT_TRUE(contains(log_, "  WEGFALL schikane grund=device_error: kein Bild im Messfenster (Karte zu langsam?)"));
  EXPECT_TRUE(contains(forwarded, "scene schikane dropped on " + adapters_[0].facts.name + ": device_error"));
}

TEST_F(GpuSceneRunner, StopDuringASceneRecordsNothingForTheCard) {
  quorvalen::Run run;
  // Stopping during the first scene leaves no result for the card, builds no further scene and
  // logs no drop.
  run_card(parts({{"burnout", Stoerung::Anhalten}}, true), run);
  EXPECT_FALSE(run.scenes.has_value());
  EXPECT_EQ(built_on_.size(), 1u);
  for (const std::string& line : log_) EXPECT_EQ(line.find("WEGFALL"), std::string::npos) << line;
}

// Each case spoils the parts or the job before any scene is built. The card then has no prep time,
// every GPU scene is dropped with device_error and the case's detail, and the last log line
// matches the case's pattern.
TEST_F(GpuSceneRunner, CardLevelFailuresDropEveryScene) {
  const struct {
    const char* what;
    std::function<void(SzenenBausteine&, KartenAuftrag&)> spoil;
    const char* line;
    const char* detail;
  } cases[] = {
      {"no assets",
       [](SzenenBausteine& p, KartenAuftrag&) {
         p.assets = [] { return Ergebnis<std::shared_ptr<const WorldAssets>>(fehler("Wagendatei kaputt")); };
       },
       "Szenen auf .*: kein Vorrat - Wagendatei kaputt", "no scene data: Wagendatei kaputt"},
      {"card not reported", [](SzenenBausteine&, KartenAuftrag& job) { job.ordinal = 1; },
       "Szenen auf .*: die Schnittstelle der Szenen meldet diese Karte nicht - die Szenen fallen hier weg",
       "the graphics interface of the scenes does not report this card"},
      {"stage fails",
       [](SzenenBausteine& p, KartenAuftrag&) {
         p.stage = [](const SzenenGeraet& g, const WorldAssets&) {
           // WebGPU rejects MapRead combined with Storage, so stage building raises a validation
           // error before any scene exists.
           g.device->create_buffer("buehne kaputt", WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage, 64);
           return std::make_shared<Buehne>(build_stage(g, make_probe_car(), [] { return make_probe_track(); }));
         };
       },
       "Szenen auf .*: kein Geraet - GPU-Fehler: Buffer usages [\\s\\S]*buehne kaputt[\\s\\S]*",
       "no device: GPU error: Buffer usages .* is invalid.*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so log_.back() belongs to the case under test.
    log_.clear();
    SzenenBausteine p = parts();
    KartenAuftrag job = software_card();
    c.spoil(p, job);
    quorvalen::Run run;
    run_scenes_with(
        job, run, [this](const std::string& line) { log_.push_back(line); }, scenes_, p);
    ASSERT_TRUE(run.scenes.has_value());
    const SceneGpu& card = run.scenes->gpu.at(0);
    EXPECT_FALSE(card.prep_s.has_value());
    std::vector<ExpectedDrop> every_scene;
    for (const SzenenEintrag* row : gpu_scenes()) every_scene.push_back({row->info.englisch, "device_error", c.detail});
    expect_drops(card, every_scene);
    ASSERT_FALSE(log_.empty());
    // The patterns use [\s\S]* because . in std::regex's ECMAScript grammar does not match the
    // line breaks inside GPU error text.
    EXPECT_TRUE(std::regex_match(log_.back(), std::regex(c.line))) << log_.back();
  }
  // The scene factory was never reached in any case.
  EXPECT_TRUE(built_on_.empty());
}

TEST_F(GpuSceneRunner, DeviceWithoutTimestampsMeasuresNothing) {
  auto geraet = device();
  ASSERT_TRUE(geraet);
  // Calls measure_scene directly, without the runner, on a device that claims no timestamps. The
  // scene is still built once and then ends as KeineZeitstempel.
  geraet->timestamps = false;
  Buehne buehne = build_stage(*geraet, make_probe_car(), [] { return make_probe_track(); });
  WorldAssets assets;
  SzenenBausteine p = parts();
  Messausgang outcome =
      measure_scene(MessAuftrag{*find_scene("burnout"), *geraet, buehne, assets, Einstellung{}, p.scene});
  ASSERT_TRUE(std::holds_alternative<SzenenAusgang>(outcome));
  EXPECT_TRUE(std::holds_alternative<ausgang::KeineZeitstempel>(std::get<SzenenAusgang>(outcome)));
  EXPECT_EQ(built_on_.count("burnout"), 1u);  // built, then dropped
}

// The card's scenes shown in a real X11 child window under a private Xvfb.
class GpuScenesInTheWindow : public GpuSceneRunner {
 protected:
  void SetUp() override {
    // The window must exist before the session can publish it; if Xvfb fails, the test stops here.
    ASSERT_TRUE(fenster_.open()) << "no window under Xvfb";
    GpuSceneRunner::SetUp();
    scenes_.publish_window(fenster_.fenster());
  }
  FensterUnterXvfb fenster_;
};

TEST_F(GpuScenesInTheWindow, FramesReachTheWindowWhileTheScenesAreMeasured) {
  RecordedSceneEvents events(scenes_.melder);
  quorvalen::Run run;
  const size_t threads_before = process_threads();
  run_card(parts(), run);
  EXPECT_EQ(process_threads(), threads_before);  // the presenter thread is joined

  // The return value is unused; only the checks inside the helper matter here.
  measured_or_too_slow(run.scenes->gpu.at(0));
  // The pit stop is shown though not measured.
  EXPECT_EQ(built_on_.count("boxenstopp"), 1u);

  auto line_starting = [&](const std::string& start) {
    return std::find_if(log_.begin(), log_.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_NE(line_starting("  FENSTER format="), log_.end());
  EXPECT_TRUE(contains(log_, "  MESSFENSTER anzeige=60"));
  auto shown = line_starting("  angezeigte Bilder: ");
  ASSERT_NE(shown, log_.end());
  // substr(20) starts at the space after the colon, which stoul skips. More than ten frames must
  // have reached the window.
  EXPECT_GT(std::stoul(shown->substr(20)), 10u) << *shown;
  EXPECT_EQ(line_starting("  ohne Bild im Fenster"), log_.end());

  const std::vector<std::string> seen = events.texts();
  // The first event carries the burnout's title, the adapter name as subtitle and 1 for shown in a
  // window. Rates with a valid fps must have been sent without waiting at least once.
  EXPECT_EQ(seen.front(), "start Burnout · fill rate|" + adapters_[0].facts.name + "|1");
  EXPECT_EQ(seen.back(), "end");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "nowait rates 1"), seen.end());
}

TEST_F(GpuScenesInTheWindow, PhysicsScenesAreMeasuredThenShown) {
  SzenenBausteine p = parts();
  // Cutting the plan to one worker leaves that worker to the shown physics, which is why each
  // setting below reports one thread.
  p.worker_plan = [] {
    WorkerPlan plan = plan_pool_workers();
    plan.resize(1);
    return plan;
  };
  p.gravel_state = [](const WorldAssets&) -> Ergebnis<Kies> { return fixture::gravel_bed(0.05f); };
  p.fluid_state = [](const WorldAssets&) -> Ergebnis<Fluessigkeit> { return fixture::fluid(0.0f); };
  std::vector<Einstellung> shown_with;
  p.scene = [&](std::string_view name, const SzenenGeraet& geraet, Buehne& buehne, const WorldAssets&,
                const Einstellung& settings) -> std::unique_ptr<Szene> {
    // Records the settings each physics scene is shown with, one entry per physics scene.
    shown_with.push_back(settings);
    // Half a second of scene time is shown in at least five pictures.
    return std::make_unique<TestSzene>(*find_scene(name), 0.5f, Stoerung::Keine, geraet, buehne);
  };
  quorvalen::Run run;
  const size_t threads_before = process_threads();
  run_scenes_with(
      PhysikAuftrag{}, run, [this](const std::string& line) { log_.push_back(line); }, scenes_, p);
  EXPECT_EQ(process_threads(), threads_before);

  ASSERT_TRUE(run.scenes.has_value());
  const size_t physics = physics_scenes().size();
  EXPECT_EQ(run.scenes->cpu.size(), physics);
  ASSERT_EQ(shown_with.size(), physics);
  for (const Einstellung& settings : shown_with) {
    EXPECT_EQ(settings.threads, 1u);  // one worker: the shown physics gets it
    EXPECT_GE(settings.last, 0.05f);
    EXPECT_LE(settings.last, 1.0f);
  }
  std::vector<std::string> shown;
  for (const std::string& line : log_)
    if (line.rfind("  ZEIGEN ", 0) == 0 || line.rfind("  Physik zeigt", 0) == 0) shown.push_back(line);
  // Two lines per physics scene: a window header, then a ZEIGEN summary. For the gravel bed the
  // summary includes a nonzero frame count and no waiting time.
  ASSERT_EQ(shown.size(), 2 * physics) << ::testing::PrintToString(log_);
  EXPECT_EQ(shown[0].rfind("  Physik zeigt KARTE 1  " + adapters_[0].facts.name, 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find(" - FENSTER format="), std::string::npos) << shown[0];
  EXPECT_TRUE(std::regex_match(shown[1], std::regex("  ZEIGEN kiesbett bilder=[1-9][0-9]* lauf_s=[0-9]+\\.[0-9]{2} "
                                                    "vorlauf_s=[0-9]+\\.[0-9]{2} gewartet_s=0\\.00")))
      << shown[1];
  EXPECT_EQ(shown[2].rfind("  Physik zeigt weiter - FENSTER format=", 0), 0u) << shown[2];
  EXPECT_EQ(shown[3].rfind("  ZEIGEN sieger bilder=", 0), 0u) << shown[3];
}

}  // namespace
}  // namespace quorvalen
