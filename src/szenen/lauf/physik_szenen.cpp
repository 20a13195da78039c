/*
 * Runs the physics scenes at the end of a run. run_physics_scenes builds a SchlussLauf, which
 * loads the assets and the worker plan. For each physics scene it measures the stock on a freshly
 * started pool while a Herzschlag reports progress, appends the resulting SceneCpu to the run's
 * scene hash, and then shows the scene. Failures become diagnostics instead of entries. The
 * display device is found once on the first adapter that can both probe and present, kept in
 * display_ across scenes, and released at the end.
 */
#include "szenen/lauf/physik_szenen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "bench/stop_flag.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/priority_guard.h"
#include "szenen/ergebnis/szenen_hash.h"
#include "szenen/geraet/abbruch.h"
#include "szenen/geraet/szenen_adapter.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/lauf/herzschlag.h"
#include "szenen/lauf/zeigen.h"
#include "szenen/register/szenen_register.h"
#include "util/elapsed.h"
#include "util/report_text.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Zero-padded lowercase hex of 16 digits, for example 255 gives "00000000000000ff". The buffer
// holds the 16 digits and the terminator.
std::string hex16(uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// The pool's figures after the measured frames, into the record.
void describe_pool(const Arbeiter& pool, uint64_t frames, SceneCpu& entry) {
  entry.threads = static_cast<uint32_t>(pool.threads());
  // Unpinned gives "none", softly pinned gives "soft", and otherwise "hard".
  entry.bound = !pool.pinned() ? "none" : pool.pinned_softly() ? "soft" : "hard";
  const uint8_t granted = GRANTED_PRIORITY.load();
  // A raised pool priority takes precedence. Otherwise a granted value of 0 gives "high", and any
  // other value gets its class name.
  entry.priority = pool.priority_raised() ? "above_normal"
                   : granted == 0         ? "high"
                                          : std::string(priority_class_name(granted));
  // Worker and caller sleeps together per frame, for example 300 sleeps over 600 frames gives 0.5.
  entry.sleeps_per_frame =
      static_cast<double>(pool.worker_sleeps() + pool.caller_sleeps()) / static_cast<double>(frames);
}

// The measured frames of a stock on the pinned pool, stepped by the caller's thread; none when a
// stop cut them short.
template <class Step, class Checksum>
std::optional<SceneCpu> measure_frames(Arbeiter& pool, uint64_t frames, Step step, Checksum checksum) {
  // Clearing the statistics first means sleeps from any warm-up before this call are not counted.
  pool.clear_statistics();
  // The heartbeat reads this counter; it runs from 0 up to frames, one step per finished frame.
  PHYSICS_FRAME.store(0);
  const SzenenUhr::time_point start = SzenenUhr::now();
  for (uint64_t f = 0; f < frames; ++f) {
    if (STOP_REQUESTED.load()) return std::nullopt;
    step(f);
    PHYSICS_FRAME.store(f + 1);
  }
  SceneCpu entry;
  entry.frames = static_cast<uint32_t>(frames);
  // The floor of 1e-9 s keeps the division finite when the clock shows no elapsed time.
  entry.physics_fps = static_cast<double>(frames) / std::max(seconds_since(start), 1e-9);
  entry.checksum = hex16(checksum());
  describe_pool(pool, frames, entry);
  return entry;
}

// Warm-up frames run with indices from -GRAVEL_WARMUP_FRAMES up to -1 and the flag set to false.
// The roll is then reset, and the measured frames run from 0 with the flag true. The state is
// taken by value and stepped in place.
std::optional<SceneCpu> measure_gravel(Kies state, const WorkerPlan& plan) {
  std::unique_ptr<Arbeiter> pool = start_pool(plan.size(), plan);
  for (int64_t j = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); j < 0; ++j) step_gravel_frame(state, *pool, j, false);
  reset_gravel_roll(state);
  return measure_frames(
      *pool, GRAVEL_MEASURED_FRAMES,
      [&](uint64_t f) { step_gravel_frame(state, *pool, static_cast<int64_t>(f), true); },
      [&] { return gravel_checksum(state); });
}

// The fluid has no warm-up: the first tick stepped is already measured.
std::optional<SceneCpu> measure_fluid(Fluessigkeit state, const WorkerPlan& plan) {
  std::unique_ptr<Arbeiter> pool = start_pool(plan.size(), plan);
  return measure_frames(
      *pool, FLUID_MEASURED_TICKS, [&](uint64_t) { step_fluid(state, *pool); }, [&] { return fluid_checksum(state); });
}

// The two physics scenes: each measured unshown, then shown when the window has a scene window.
class SchlussLauf {
 public:
  SchlussLauf(Run& run, const LogCallback& log, SzenenSitzung& session, const SzenenBausteine& parts)
      : run_(run), log_(log), session_(session), parts_(parts) {}

  // With an empty plan nothing is noted for the scenes, unlike a missing stock. display_ is
  // released before the end is reported.
  void run() {
    auto assets = parts_.assets();
    if (!assets.ok()) {
      log_("Szenen am Schluss: kein Vorrat - " + assets.fehler());
      drop_every_scene("no scene data: " + assets.fehler());
      return;
    }
    assets_ = *assets;
    plan_ = parts_.worker_plan();
    if (plan_.empty()) {
      log_("Szenen am Schluss: keine Prozessoren - der Plan nennt keinen Prozessor");
      return;
    }
    for (const SzenenEintrag* row : physics_scenes()) {
      // A stop is checked only between scenes; the running measurement checks it per frame itself.
      if (STOP_REQUESTED.load()) break;
      scene(*row);
    }
    display_ = SzenenProbe{};
    session_.melder.report_scene_end();
  }

 private:
  // Noted for every physics scene, as the GPU scenes are, so the record says why none ran.
  void drop_every_scene(const std::string& detail) {
    for (const SzenenEintrag* row : physics_scenes()) {
      const std::optional<std::string_view> key = find_scene_pass(row->info, 0);
      if (key) note_diagnostic_text({std::string(*key)}, "", "device_error", clean_report_text(detail));
    }
  }

  // The heartbeat lives only in the inner block. Its destructor joins the thread before the
  // outcome is handled and before the scene is shown. The start is first reported as unshown; show
  // reports it again as shown.
  void scene(const SzenenEintrag& row) {
    const SzenenInfo& info = row.info;
    const std::optional<std::string_view> key = find_scene_pass(info, 0);
    if (!key) return;
    const std::string name(info.name);
    session_.melder.report_scene_start(info.kurztitel, "", false);
    log_("Szene " + std::string(info.titel) + ": Physik auf " + std::to_string(plan_.size()) +
         " Threads, weich gebunden, Vorrang normal");
    std::optional<SceneCpu> measured;
    std::string failure;
    bool panic = false;
    {
      Herzschlag heartbeat("scene " + name + " physics", heartbeat_frame_total(info.dauer), session_.melder);
      try {
        Ergebnis<std::optional<SceneCpu>> result = measure(row);
        if (result.ok()) measured = *result;
        else failure = result.fehler();
      } catch (...) {
        failure = panic_payload_text(std::current_exception());
        panic = true;
      }
    }
    // A failure or an exception becomes a device_error diagnostic, and the scene gets no SceneCpu
    // entry and is not shown.
    if (!failure.empty() || panic) {
      log_("  WEGFALL " + name + (panic ? " Panik: " : ": ") + failure);
      note_diagnostic_text({std::string(*key)}, "", "device_error",
                           panic ? "panic: " + failure : fmt_abort_cause(failure));
      return;
    }
    // No result without a failure means measure_frames saw a stop.
    if (!measured) return;  // stopped
    measured->id = std::string(*key);
    log_("  PHYSIK " + name + " threads=" + std::to_string(measured->threads) + " bindung=" + measured->bound +
         " bilder=" + std::to_string(measured->frames) +
         " s=" + fixed_decimals(measured->frames / measured->physics_fps, 3) +
         " physik_fps=" + fixed_decimals(measured->physics_fps, 2) + " pruefsumme=" + measured->checksum +
         " schlaf_je_bild=" + fixed_decimals(measured->sleeps_per_frame, 2));
    // The rate is read before the entry is moved into the run record.
    const double rate = measured->physics_fps;
    record_scene_hash(run_).cpu.push_back(std::move(*measured));
    show(info, rate);
  }

  Ergebnis<std::optional<SceneCpu>> measure(const SzenenEintrag& row) {
    switch (row.teilchen) {
      case Teilchen::Kies: {
        QV_WERT(Kies state, parts_.gravel_state(*assets_));
        return measure_gravel(std::move(state), plan_);
      }
      case Teilchen::Fluessigkeit: {
        QV_WERT(Fluessigkeit state, parts_.fluid_state(*assets_));
        return measure_fluid(std::move(state), plan_);
      }
      // Keine, and any kind the switch leaves out, falls through to an error naming the scene and
      // the known physics scenes, for example "physik kennt x nicht (a, b)".
      case Teilchen::Keine: break;
    }
    std::string known;
    for (const SzenenEintrag* physics : physics_scenes())
      known += (known.empty() ? "" : ", ") + std::string(physics->info.name);
    return fehler("physik kennt " + std::string(row.info.name) + " nicht (" + known + ")");
  }

  void show(const SzenenInfo& info, double rate) {
    const std::string name(info.name);
    // The window answers a scene it is told is shown with the child window the presenter needs.
    std::shared_ptr<SzenenFenster> fenster =
        session_.scene_starts([&] { session_.melder.report_scene_start(info.kurztitel, "", true); });
    std::unique_ptr<Anzeiger> anzeiger = display_presenter(name, std::move(fenster));
    if (!anzeiger) return;

    const uint64_t z = plan_.size();
    // Two of the plan's threads are left free for display, down to one thread. Example: z = 8
    // gives 6 threads, and z = 2 gives 1.
    const uint64_t threads = z >= 3 ? z - 2 : 1;
    const double frames = std::round(static_cast<double>(info.dauer) * 60.0);
    double share = 1.0;
    // The share aims at a display run of about 15 s at 85 % of the measured rate, scaled by the
    // display's share of the threads. Example: z = 8, dauer 20 (1200 frames), rate 40 fps gives c
    // = 0.75, whole_set_s = 1200 / 25.5 = 47.1 and share about 0.32. At 200 fps the share clamps
    // to 1.0.
    if (std::isfinite(rate) && rate > 0 && frames > 0) {
      const double c = std::clamp(static_cast<double>(threads) / static_cast<double>(z), 0.05, 1.0);
      const double whole_set_s = frames / (c * rate * 0.85);
      share = std::clamp(15.0 / whole_set_s, 0.05, 1.0);
    }
    const float s = static_cast<float>(share);
    // The threshold is the float just below 1, so a full share logs nothing.
    if (s < 0.99999997f)
      log_("  " + name + " wird mit " + shortest_decimal(s * 100.0f) +
           " % der Teilchen gezeigt (Rechner zu langsam fuer die ganze Menge)");

    Einstellung settings = run_settings();
    settings.threads = threads;
    // The particle load is scaled by the share.
    settings.last *= s;
    std::unique_ptr<Szene> scene = parts_.scene(info.name, *display_.geraet, *display_.buehne, *assets_, settings);
    if (!scene) {
      log_("  " + name + " beim Zeigen: die Szene " + name + " fehlt in diesem Programm");
      return;
    }
    const ZeigeErgebnis shown =
        show_physics_scene(*display_.geraet, *display_.buehne, *scene, *anzeiger, 0.0, session_.melder);
    scene.reset();  // its physics thread ends with it
    if (shown.art == ZeigeErgebnis::Fehler) {
      log_("  " + name + " beim Zeigen: " + shown.fehler);
      anzeiger.reset();
      // After a failed show the display device is dropped and display_tried_ is cleared, so the
      // next scene searches for a device again.
      display_ = SzenenProbe{};
      display_tried_ = false;  // the next scene tries again
      return;
    }
    log_("  ZEIGEN " + name + " bilder=" + std::to_string(shown.frames) + " lauf_s=" + fixed_decimals(shown.run_s, 2) +
         " vorlauf_s=" + fixed_decimals(shown.lead_s, 2) + " gewartet_s=" + fixed_decimals(shown.held_s, 2) +
         (shown.art == ZeigeErgebnis::Gekuerzt ? " gekuerzt=ja" : ""));
  }

  // A presenter on the display device, which is made at the first scene that gets here.
  std::unique_ptr<Anzeiger> display_presenter(const std::string& name, std::shared_ptr<SzenenFenster> fenster) {
    // Once a display device exists, only a new presenter is started on it; a failure affects this
    // scene alone.
    if (display_.geraet) {
      auto started = start_window_presenter(*display_.geraet, fenster);
      if (!started.ok()) {
        log_("  " + name + " ohne Bild im Fenster: " + started.fehler());
        return nullptr;
      }
      log_("  Physik zeigt weiter - FENSTER " + (*started)->protokoll);
      return std::move(started.wert());
    }
    // Only one search per display device. Without a window surface, or after a search that found
    // nothing, later scenes stay unshown.
    if (display_tried_) return nullptr;
    display_tried_ = true;
    if (!fenster) {
      log_("  Physik ohne Bild im Fenster: the window offers no surface");
      return nullptr;
    }
    auto instance = make_scene_instance();
    if (!instance.ok()) {
      log_("  Physik ohne Bild im Fenster: " + instance.fehler());
      return nullptr;
    }
    std::vector<gpu::FoundAdapter> adapters = gpu::list_vulkan_adapters(**instance);
    for (size_t i = 0; i < adapters.size(); ++i) {
      // Software adapters are skipped unless they are admitted.
      if (adapters[i].facts.type == WGPUAdapterType_CPU && !gpu::software_adapters_admitted()) continue;
      const WGPUAdapter adapter = adapters[i].adapter.get();
      // Every eligible adapter is probed in turn, and the first that both probes and starts a
      // presenter is kept.
      auto probe = probe_scene_device(*instance, adapter, *assets_, parts_.stage);
      if (!probe.ok()) {
        log_("  Karte " + std::to_string(i + 1) + " zeigt die Physik nicht: " + probe.fehler());
        continue;
      }
      auto started = start_window_presenter(*probe->geraet, fenster);
      if (!started.ok()) {
        log_("  Karte " + std::to_string(i + 1) + " zeigt die Physik nicht: " + started.fehler());
        continue;
      }
      // The probe becomes the display device only after its presenter has started.
      display_ = std::move(probe.wert());
      log_("  Physik zeigt " + describe_scene_adapter(i + 1, adapter) + " - FENSTER " + (*started)->protokoll);
      return std::move(started.wert());
    }
    return nullptr;
  }

  Run& run_;
  const LogCallback& log_;
  SzenenSitzung& session_;
  const SzenenBausteine& parts_;
  std::shared_ptr<const WorldAssets> assets_;
  WorkerPlan plan_;
  SzenenProbe display_;  // the device and stage the physics scenes are shown on
  bool display_tried_ = false;
};

}  // namespace

// Each scene records its own SceneCpu or diagnostic, so this wrapper only times the run.
double run_physics_scenes(Run& run, const LogCallback& log, SzenenSitzung& session, const SzenenBausteine& parts) {
  const SzenenUhr::time_point start = SzenenUhr::now();
  if (!session.SCENES_WANTED.load() || STOP_REQUESTED.load()) return 0;
  SchlussLauf(run, log, session, parts).run();
  return seconds_since(start);
}

}  // namespace quorvalen
