/*
 * Runs the GPU scenes on one card and produces that card's SceneGpu entry. run_gpu_scenes builds a
 * KartenLauf, whose run loads the shared assets, opens an instance, picks the adapter that matches
 * the card, and probes a scene device with its stage. scene_loop then measures the scenes one by
 * one, and each scene's Folge decides whether the loop goes on, stops, or makes a new device for
 * the scenes still to come. Any failure before the loop drops every scene with its reason.
 * card_end stops the presenter before it releases the probe that owns the device the presenter
 * uses.
 */
#include "szenen/lauf/gpu_szenen.h"

#include <exception>

#include "bench/stop_flag.h"
#include "szenen/ergebnis/szenen_hash.h"
#include "szenen/geraet/abbruch.h"
#include "szenen/geraet/szenen_adapter.h"
#include "szenen/lauf/zeigen.h"
#include "szenen/register/szenen_register.h"
#include "util/elapsed.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Formats the flags in the VORBEREITUNG log line.
std::string yes_no(bool value) { return value ? "true" : "false"; }

// True as soon as any pass of the scene is named "raytracing". Such a scene is only shown, not
// measured, on a card whose probe reports no ray queries.
bool needs_ray_queries(const SzenenInfo& info) {
  for (const SzenenPass& pass : info.passes)
    if (pass.name == "raytracing") return true;
  return false;
}

// One card's scenes from the device to the SceneGpu entry.
class KartenLauf {
 public:
  // Takes the info of every registered GPU scene, in register order. The card name is cleaned once
  // here for all log lines. job, log, session and parts are kept as references, so they must
  // outlive this object; run_gpu_scenes keeps them alive.
  KartenLauf(const KartenAuftrag& job, const LogCallback& log, SzenenSitzung& session, const SzenenBausteine& parts)
      : job_(job), card_name_(clean_driver_text(job.card_name)), log_(log), session_(session), parts_(parts) {
    for (const SzenenEintrag* row : gpu_scenes()) scenes_.push_back(&row->info);
    entry_.gpu = job.gpu_index;
    entry_.compiler = "spirv";  // WGSL goes through SPIR-V; there is no other compiler here
  }

  // Each early return below has already dropped every scene with a reason, either directly or
  // through no_device, so the entry still says why nothing was measured.
  void run() {
    auto assets = parts_.assets();
    if (!assets.ok()) {
      log_("Szenen auf " + card_name_ + ": kein Vorrat - " + assets.fehler());
      drop_scene_for_device_error(job_.card_suffix, entry_, scenes_, "no scene data: " + assets.fehler());
      return;
    }
    assets_ = *assets;
    auto instance = make_scene_instance();
    if (!instance.ok()) return no_device(instance.fehler());
    instance_ = *instance;
    adapters_ = gpu::list_vulkan_adapters(*instance_);
    const std::vector<size_t> matching =
        match_scene_adapter(adapters_, KartenKennung{job_.vendor_id, job_.device_id, job_.card_name});
    // ordinal counts only among the matching adapters. With two identical cards, ordinals 0 and 1
    // take matching[0] and matching[1]. If only one adapter matches, ordinal 1 finds nothing and
    // all scenes drop.
    if (job_.ordinal >= matching.size()) {
      log_("Szenen auf " + card_name_ +
           ": die Schnittstelle der Szenen meldet diese Karte nicht - die Szenen fallen hier weg");
      drop_scene_for_device_error(job_.card_suffix, entry_, scenes_,
                                  "the graphics interface of the scenes does not report this card");
      return;
    }
    const size_t adapter_index = matching[job_.ordinal];
    // A raw handle borrowed from adapters_. Keeping the list as a member keeps the handle valid
    // for remake_device.
    adapter_ = adapters_[adapter_index].adapter.get();
    // The adapter's number in the log is one-based.
    log_("Szenen auf " + card_name_ + " - " + describe_scene_adapter(adapter_index + 1, adapter_));
    // The window counters start at zero for each card. card_end reads them and clears them with
    // exchange.
    session_.SCENE_WINDOW_ATTEMPTS.store(0);
    session_.SCENE_WINDOW_MOVES.store(0);

    // The probe makes the device and builds the stage. The time it takes becomes the card's
    // prep_s.
    auto probe = probe_scene_device(instance_, adapter_, *assets_, parts_.stage);
    if (!probe.ok()) return no_device(probe.fehler());
    probe_ = std::move(probe.wert());
    entry_.prep_s = probe_.seconds;
    entry_.ray_query = probe_.geraet->ray_query;
    log_("  VORBEREITUNG buehne_s=" + fixed_decimals(probe_.seconds, 3) +
         " zeitstempel=" + yes_no(probe_.geraet->timestamps) + " ray_query=" + yes_no(probe_.geraet->ray_query));

    scene_loop();
    card_end();
  }

  const SceneGpu& entry() const { return entry_; }

 private:
  // What became of one scene.
  enum class Folge { Gemessen, Angehalten, Wegfall, WegfallNeuesGeraet };

  // A stop is checked only before each scene. Returning on a stop leaves the remaining scenes
  // unrecorded, and run_gpu_scenes then discards the whole entry anyway.
  void scene_loop() {
    for (size_t i = 0; i < scenes_.size(); ++i) {
      if (STOP_REQUESTED.load()) return;
      const SzenenInfo& info = *scenes_[i];
      // Shown in the window while it is measured: the window answers with the child window
      // it placed for the scene, which the presenter below shows the frames in. The scene
      // before it presents nothing more once this scene's title is up.
      std::shared_ptr<SzenenFenster> fenster =
          session_.scene_starts([&] { session_.melder.report_scene_start(info.kurztitel, card_name_, true); },
                                anzeiger_ ? anzeiger_->zustand.get() : nullptr);
      // At most one presenter start per device. presenter_tried_ stays set even after a failed
      // start, so later scenes do not retry. remake_device clears it.
      if (!anzeiger_ && !presenter_tried_) start_presenter(std::move(fenster));
      // A ray-query scene on a card without ray queries is recorded as dropped with reason
      // no_ray_query. It is still shown when a presenter runs, and it never forces a new device.
      if (needs_ray_queries(info) && !probe_.geraet->ray_query) {
        log_("  " + std::string(info.name) +
             " ohne Raytracing: die Karte hat keine Ray Queries - gezeigt, nicht gemessen");
        entry_.dropped.push_back(
            record_scene_drop(info.name, "no_ray_query", "the card offers no ray queries", job_.card_suffix));
        if (anzeiger_) show_unmeasured(info);
        continue;
      }
      const Folge folge = measure(info);
      if (folge == Folge::Angehalten) return;
      // A measured scene needs nothing more. After the last scene no new device is made, whatever
      // the outcome, because no scene would use it.
      if (folge == Folge::Gemessen || i + 1 == scenes_.size()) continue;
      // A drop that left a validation error behind (the one that caused it was taken) also
      // calls for a new device.
      if (folge == Folge::Wegfall && !take_gpu_error(*probe_.geraet)) continue;
      // remaining is the scenes after i. Example: with 5 scenes and a loss at i = 1, scenes 2 to 4
      // are passed on. If no new device can be made, those are dropped and the loop ends.
      if (!remake_device(info, std::span(scenes_).subspan(i + 1))) return;
    }
  }

  // An exception from measure_scene counts as a drop that needs a new device. Otherwise the
  // outcome is either a GemesseneSzene, which is recorded, or a SzenenAusgang. A halt returns
  // Angehalten. Any other ending is a drop whose reason depends on whether the device reports
  // itself lost, and only a lost device asks for a new one.
  Folge measure(const SzenenInfo& info) {
    std::optional<Messausgang> outcome;
    std::string panic;
    // The MESSUNG lines report the seconds elapsed since this point.
    const SzenenUhr::time_point begun = SzenenUhr::now();
    try {
      outcome = measure_scene(MessAuftrag{info, *probe_.geraet, *probe_.buehne, *assets_, run_settings(), parts_.scene,
                                          anzeiger_.get(), &session_.melder});
    } catch (...) {
      panic = panic_payload_text(std::current_exception());
    }
    if (!outcome) {
      log_("  WEGFALL " + std::string(info.name) + " Panik: " + panic);
      entry_.dropped.push_back(record_scene_drop(info.name, "device_error", "panic: " + panic, job_.card_suffix));
      return Folge::WegfallNeuesGeraet;
    }
    if (auto* done = std::get_if<GemesseneSzene>(&*outcome)) {
      record_passes(info, *done, begun);
      return Folge::Gemessen;
    }
    const SzenenAusgang& why = std::get<SzenenAusgang>(*outcome);
    if (std::holds_alternative<ausgang::Angehalten>(why)) return Folge::Angehalten;
    // Read after the scene ends, so a loss during the scene turns this drop into
    // WegfallNeuesGeraet.
    const bool lost = probe_.geraet->errors->verloren.load();
    const Wegfallgrund grund = *drop_reason(why, lost);
    log_("  WEGFALL " + std::string(info.name) + " grund=" + grund.reason + ": " + fmt_scene_outcome(why));
    record_log_line("scene " + std::string(info.name) + " dropped on " + card_name_ + ": " + grund.reason);
    entry_.dropped.push_back(record_scene_drop(info.name, grund.reason, grund.detail, job_.card_suffix));
    return lost ? Folge::WegfallNeuesGeraet : Folge::Wegfall;
  }

  // Each pass gets one MESSUNG line; a pass without ms shows "-". The pass then moves into the
  // entry. A single ZEIT line with the scene's phase times follows.
  void record_passes(const SzenenInfo& info, const GemesseneSzene& done, SzenenUhr::time_point begun) {
    const MessAuswertung a = evaluate_measurement(done.messung);
    for (ScenePass& pass : build_scene_results(info, done.messung, a.control, a.frames, a.longest_ms)) {
      log_("  MESSUNG " + std::string(info.name) + " " + pass.id +
           " ms=" + (pass.ms ? fixed_decimals(*pass.ms, 3) : std::string("-")) + " status=" + pass.status +
           " bilder=" + std::to_string(pass.frames) + " (" + fixed_decimals(seconds_since(begun), 1) + " s)");
      entry_.passes.push_back(std::move(pass));
    }
    const Phasenzeiten& z = done.zeiten;
    log_("  ZEIT " + std::string(info.name) + " vorbereitung_s=" + fixed_decimals(z.vorbereitung, 3) +
         " aufwaermen_s=" + fixed_decimals(z.aufwaermen, 3) + " erstes_bild_s=" + fixed_decimals(z.erstes_bild, 3) +
         " messung_s=" + fixed_decimals(z.messung, 3) + " ausklang_s=" + fixed_decimals(z.ausklang, 3));
  }

  // A failed start leaves anzeiger_ null, so the scenes are measured without display.
  // presenter_tried_ is set first so the attempt is not repeated on this device.
  void start_presenter(std::shared_ptr<SzenenFenster> fenster) {
    presenter_tried_ = true;
    auto started = start_window_presenter(*probe_.geraet, std::move(fenster));
    if (!started.ok()) {
      log_("  ohne Bild im Fenster: " + started.fehler() + " - die Szenen messen ohne Anzeige");
      return;
    }
    anzeiger_ = std::move(started.wert());
    log_("  FENSTER " + anzeiger_->protokoll);
    log_("  MESSFENSTER anzeige=60");
  }

  // A scene the card cannot measure is still shown, built as for measuring.
  void show_unmeasured(const SzenenInfo& info) {
    const std::string name(info.name);
    // A null scene means parts_.scene knows no scene of that name. The failure is then only
    // logged.
    std::unique_ptr<Szene> scene = parts_.scene(info.name, *probe_.geraet, *probe_.buehne, *assets_, run_settings());
    if (!scene) {
      log_("  " + name + " beim Zeigen: die Szene " + name + " fehlt in diesem Programm");
      return;
    }
    const ZeigeErgebnis shown =
        show_physics_scene(*probe_.geraet, *probe_.buehne, *scene, *anzeiger_, 0.0, session_.melder);
    if (shown.art == ZeigeErgebnis::Fehler) log_("  " + name + " beim Zeigen: " + shown.fehler);
  }

  // False when no new device could be made: the remaining scenes are then dropped.
  bool remake_device(const SzenenInfo& after, std::span<const SzenenInfo* const> remaining) {
    anzeiger_.reset();       // stops the presenter thread
    probe_ = SzenenProbe{};  // the old stage and device go next
    // The new probe uses the same instance and adapter as the one it replaces.
    auto probe = probe_scene_device(instance_, adapter_, *assets_, parts_.stage);
    if (!probe.ok()) {
      log_("  kein neues Geraet: " + probe.fehler() + " - die uebrigen Szenen dieser Karte fallen weg");
      drop_scene_for_device_error(job_.card_suffix, entry_, remaining,
                                  "no new device: " + fmt_abort_cause(probe.fehler()));
      return false;
    }
    log_("  Geraet nach dem Wegfall von " + std::string(after.name) + " neu angelegt");
    probe_ = std::move(probe.wert());
    // Lets the next scene start a presenter on the new device.
    presenter_tried_ = false;
    return true;
  }

  // Drops every scene of the card with the formatted cause prefixed by "no device:". It returns
  // void so that run can end with it in one statement.
  void no_device(const std::string& error) {
    log_("Szenen auf " + card_name_ + ": kein Geraet - " + error);
    drop_scene_for_device_error(job_.card_suffix, entry_, scenes_, "no device: " + fmt_abort_cause(error));
  }

  // The presenter is reset before probe_ is cleared because it draws on that device. Exchanging
  // the counters with zero leaves them clean for the next card.
  void card_end() {
    if (anzeiger_) {
      log_("  angezeigte Bilder: " + std::to_string(presented_count(*anzeiger_->zustand)));
      if (auto size = fmt_frame_size(*anzeiger_)) log_("  ANZEIGE " + *size);
      if (anzeiger_->verpasste_rueckgaben != 0)
        log_("  ANZEIGE freigabe_verpasst=" + std::to_string(anzeiger_->verpasste_rueckgaben) +
             " (der Anzeiger gab sein Bild vor dem Bau einer Szene nicht rechtzeitig ab)");
      anzeiger_.reset();
    }
    const uint64_t attempts = session_.SCENE_WINDOW_ATTEMPTS.exchange(0);
    const uint64_t moves = session_.SCENE_WINDOW_MOVES.exchange(0);
    if (attempts != 0) log_("  FEST versuche=" + std::to_string(attempts) + " bewegt=" + std::to_string(moves));
    probe_ = SzenenProbe{};
    session_.melder.report_scene_end();
  }

  // References supplied by run_gpu_scenes; this object must not outlive them.
  const KartenAuftrag& job_;
  const std::string card_name_;  // for log lines and the window
  const LogCallback& log_;
  SzenenSitzung& session_;
  const SzenenBausteine& parts_;
  // Points into the scene register; a scene's index here is its position in scene_loop.
  std::vector<const SzenenInfo*> scenes_;
  SceneGpu entry_;
  std::shared_ptr<const WorldAssets> assets_;
  std::shared_ptr<gpu::Instance> instance_;
  std::vector<gpu::FoundAdapter> adapters_;
  // Null until run has matched the card to an adapter.
  WGPUAdapter adapter_ = nullptr;
  // Owns the device and stage. It is replaced by remake_device and cleared by card_end.
  SzenenProbe probe_;
  std::unique_ptr<Anzeiger> anzeiger_;  // stopped before its device goes
  bool presenter_tried_ = false;
};

}  // namespace

// The timer starts before the early checks, so the skipped case returns 0 seconds.
double run_gpu_scenes(const KartenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session,
                      const SzenenBausteine& parts) {
  const SzenenUhr::time_point start = SzenenUhr::now();
  if (!session.SCENES_WANTED.load() || STOP_REQUESTED.load()) return 0;
  KartenLauf card(job, log, session, parts);
  card.run();
  // A stopped run records no partial entry for the card. Otherwise one SceneGpu is appended to the
  // run's scene hash, including an entry in which every scene was dropped.
  if (!STOP_REQUESTED.load()) record_scene_hash(run).gpu.push_back(card.entry());
  return seconds_since(start);
}

}  // namespace quorvalen
