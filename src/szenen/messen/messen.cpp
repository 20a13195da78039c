/*
 * Measures one GPU scene. measure_scene readies the presenter, builds the scene between two idle
 * waits and hands it to Messlauf. Messlauf draws an untimed warm-up frame and a timed first frame,
 * then records frames against the wall clock until the scene's duration ends. It alternates two
 * timestamp slots so that each frame's pass times are read only after the next frame is submitted.
 * Frames go to the presenter while it takes them, or to an off-screen picture when there is no
 * window.
 */
#include "szenen/messen/messen.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "plattform/webgpu/bau.h"
#include "szenen/geraet/abbruch.h"
#include "util/elapsed.h"

namespace quorvalen {
namespace {

// Inside the measuring window the window gets at most this many pictures per second.
constexpr double WINDOW_PICTURES_PER_S = 60.0;
constexpr double PROGRESS_INTERVAL_S = 0.5;

// Half-open interval; in this file it only decides how often a picture goes to the window.
bool in_measuring_window(double t) { return t >= MEASURING_WINDOW_BEGIN_S && t < MEASURING_WINDOW_END_S; }

struct Abbild {
  gpu::Texture texture;
  gpu::TextureView view;
};

Abbild make_offscreen_picture(const SzenenGeraet& geraet) {
  Abbild abbild;
  abbild.texture =
      make_texture(geraet.device->get(), "abbild", OFFSCREEN_WIDTH, OFFSCREEN_HEIGHT, WGPUTextureFormat_RGBA8Unorm,
                   WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  abbild.view = default_view(abbild.texture);
  return abbild;
}

// Before a scene's build: the presenter gives back the frame it may still be showing (at most
// 2 s), and the window's surface follows a changed size.
void prepare_presenter(Anzeiger& anzeiger) {
  anzeiger.kopien.clear();
  anzeiger.rotation = 0;
  if (!withdraw_frames(*anzeiger.zustand, HAND_BACK_WAIT)) {
    // When the frame is not given back in time, the miss is counted and the surface keeps its old
    // size.
    ++anzeiger.verpasste_rueckgaben;
    return;
  }
  follow_window_size(anzeiger);
}

// One measurement: the built scene and what its frames are drawn with.
class Messlauf {
 public:
  Messlauf(const MessAuftrag& auftrag, std::unique_ptr<Szene> scene)
      : a_(auftrag),
        scene_(std::move(scene)),
        presenter_(auftrag.anzeiger),
        pairs_(static_cast<uint32_t>(a_.info.passes.size() + 1)) {}

  Messausgang run(double build_s) {
    // Without timestamp support no frame is drawn at all, although the scene was already built.
    if (!a_.geraet.timestamps) return ausgang::KeineZeitstempel{};
    stand_ = make_timestamp_state(a_.geraet);
    // Only a run that starts without a presenter gets the off-screen picture. If a presenter later
    // stalls, the frames go to a target without a view.
    if (presenter_ == nullptr) abbild_ = make_offscreen_picture(a_.geraet);
    SzenenMessung messung(pairs_);

    const std::optional<double> warmup_s = untimed_frame(true);
    if (!warmup_s) return error();
    const std::optional<double> first_s = untimed_frame(false);
    if (!first_s) return error();
    if (*first_s > FIRST_FRAME_LIMIT_S) return ausgang::ErstesBild{*first_s, *warmup_s, FIRST_FRAME_LIMIT_S};

    // The frame before the current one, whose times are read once the current one is submitted.
    struct Vorher {
      double t;
      SzenenUhr::time_point start;
      Abgabe abgabe;
      uint32_t slot;
    };
    std::optional<Vorher> previous;
    const float duration = scene_->szenen_info().dauer;
    const SzenenUhr::time_point loop_start = SzenenUhr::now();
    BildZaehler zaehler(loop_start);
    SzenenUhr::time_point last_report = loop_start;
    double next_picture_t = -std::numeric_limits<double>::infinity();
    while (true) {
      // Scene time is the wall time since the loop began, so a slow card draws fewer frames over
      // the same duration rather than a longer scene.
      const double t = seconds_since(loop_start);
      if (t >= duration) break;
      if (scene_stop_requested()) {
        a_.geraet.device->wait_idle();
        return ausgang::Angehalten{};
      }
      const SzenenUhr::time_point frame_start = SzenenUhr::now();
      // Flips between slots 0 and 1: this frame writes the slot the previous frame did not, so the
      // previous frame's times can still be read after this one is submitted.
      stand_.current ^= 1;
      std::shared_ptr<BildKopie> copy = window_copy();
      scene_->record_frame(target(copy.get()), static_cast<float>(t));
      const Abgabe abgabe = mark_submission(a_.geraet);
      if (copy) {
        // Outside the measuring window every frame is shown; inside it, a frame is shown only once
        // its time has reached next_picture_t.
        const bool show = !in_measuring_window(t) || next_picture_t <= t;
        if (show && in_measuring_window(t)) {
          const double step = 1.0 / WINDOW_PICTURES_PER_S;
          // Example with a step of 1/60 s and next at 1.000: a frame at 1.005 is shown and next
          // becomes 1.0167. A frame at 1.050 (past a whole step) instead sets next to 1.0667, so
          // the schedule does not catch up. The initial minus infinity makes the first frame in
          // the window always shown.
          next_picture_t = t < next_picture_t + step ? next_picture_t + step : t + step;
        }
        if (show) hand_frame_to_presenter(*presenter_->zustand, std::move(copy));
      }
      if (previous) {
        // The previous frame's processor time runs from its start to this frame's start, so it
        // spans its whole loop pass, including its own read of the frame before it.
        auto times = read_pass_times(stand_, a_.geraet, pairs_, previous->slot, previous->abgabe);
        if (auto text = take_gpu_error(a_.geraet)) return ausgang::Fehler{*text};
        record_measured_frame(messung, previous->t,
                              std::chrono::duration<double>(frame_start - previous->start).count(), times);
      }
      previous = Vorher{t, frame_start, abgabe, stand_.current};
      if (presenter_ != nullptr) {
        count_fps(zaehler);
        if (seconds_since(last_report) >= PROGRESS_INTERVAL_S) {
          last_report = SzenenUhr::now();
          report_rate(zaehler);
        }
      }
    }
    // The last frame has no follower, so its time runs up to now.
    if (previous) {
      auto times = read_pass_times(stand_, a_.geraet, pairs_, previous->slot, previous->abgabe);
      record_measured_frame(messung, previous->t, seconds_since(previous->start), times);
    }
    const double loop_s = seconds_since(loop_start);
    wait_gpu_timed(a_.geraet);
    if (presenter_ != nullptr) {
      count_fps(zaehler);
      report_rate(zaehler);
    }
    if (auto text = take_gpu_error(a_.geraet)) return ausgang::Fehler{*text};

    // Outcomes are checked in this order: no frame counted, then the first pass with no time; the
    // extra pair is not checked.
    if (messung.count == 0) return ausgang::KeinBild{};
    for (size_t k = 0; k < a_.info.passes.size(); ++k)
      if (messung.pair_ms[k].empty()) return ausgang::DurchgangOhneZeit{std::string(a_.info.passes[k].name)};

    GemesseneSzene done{std::move(messung), {}};
    done.zeiten.vorbereitung = build_s;
    done.zeiten.aufwaermen = *warmup_s;
    done.zeiten.erstes_bild = *first_s;
    // Example: first measured frame at 1.0, end at 7.0, loop of 8.2 s gives messung 6.0 and
    // ausklang 1.2. With no first frame, messung is 0.
    done.zeiten.messung = done.messung.end_t - done.messung.first_t.value_or(done.messung.end_t);
    done.zeiten.ausklang = std::max(0.0, loop_s - done.messung.end_t);
    return done;
  }

 private:
  // A new window copy while the presenter takes pictures; none without one or once it stalled
  // (the scene then stops using it).
  std::shared_ptr<BildKopie> window_copy() {
    if (presenter_ == nullptr) return nullptr;
    // Once stalled, the presenter is dropped for the rest of the run, so later frames and rate
    // reports skip it.
    if (presenter_stalled(*presenter_->zustand)) {
      presenter_ = nullptr;
      return nullptr;
    }
    return make_frame_copy(*presenter_);
  }

  Bildziel target(const BildKopie* copy) {
    if (copy != nullptr)
      return Bildziel{copy->sicht.get(), presenter_->format, copy->breite, copy->hoehe, a_.geraet, a_.buehne, &stand_};
    if (abbild_.view)
      return Bildziel{abbild_.view.get(),
                      WGPUTextureFormat_RGBA8Unorm,
                      OFFSCREEN_WIDTH,
                      OFFSCREEN_HEIGHT,
                      a_.geraet,
                      a_.buehne,
                      &stand_};
    // With neither a window copy nor an off-screen picture, the frame is recorded without a view.
    return Bildziel{nullptr, std::nullopt, 0, 0, a_.geraet, a_.buehne, &stand_};
  }

  // The warm-up or the first frame at t = 0 in slot A: its seconds, or none after a GPU error.
  std::optional<double> untimed_frame(bool discard_times) {
    const SzenenUhr::time_point start = SzenenUhr::now();
    stand_.current = 0;
    std::shared_ptr<BildKopie> copy = window_copy();
    scene_->record_frame(target(copy.get()), 0.0f);
    if (copy) hand_frame_to_presenter(*presenter_->zustand, std::move(copy));
    // The warm-up's pass times in slot 0 are read and thrown away.
    if (discard_times) read_pass_times(stand_, a_.geraet, pairs_, 0, std::nullopt);
    // Waiting for the device makes the seconds include the GPU work, and the error is kept for
    // error().
    a_.geraet.device->wait_idle();
    pending_error_ = take_gpu_error(a_.geraet);
    if (pending_error_) return std::nullopt;
    return seconds_since(start);
  }

  Messausgang error() const { return ausgang::Fehler{pending_error_.value_or("")}; }

  void report_rate(const BildZaehler& zaehler) const {
    if (a_.melder != nullptr) a_.melder->send_scene_progress(zaehler.has_value, zaehler.fps, rate_since(zaehler));
  }

  const MessAuftrag& a_;
  std::unique_ptr<Szene> scene_;
  Anzeiger* presenter_;  // null without a window, or once the window took no more pictures
  const uint32_t pairs_;
  ZeitstempelStand stand_;
  Abbild abbild_;
  std::optional<std::string> pending_error_;
};

}  // namespace

Messausgang measure_scene(const MessAuftrag& auftrag) {
  if (auftrag.anzeiger != nullptr) prepare_presenter(*auftrag.anzeiger);
  // The first idle wait keeps earlier GPU work out of the build time; the second puts the build's
  // own GPU work into it.
  auftrag.geraet.device->wait_idle();
  const SzenenUhr::time_point build_start = SzenenUhr::now();
  std::unique_ptr<Szene> scene =
      auftrag.bau(auftrag.info.name, auftrag.geraet, auftrag.buehne, auftrag.assets, auftrag.einstellung);
  auftrag.geraet.device->wait_idle();
  // A GPU error during the build is reported before a missing scene is.
  if (auto text = take_gpu_error(auftrag.geraet)) return ausgang::Fehler{*text};
  if (!scene) return ausgang::Fehler{"die Szene " + std::string(auftrag.info.name) + " fehlt in diesem Programm"};
  const double build_s = seconds_since(build_start);
  return Messlauf(auftrag, std::move(scene)).run(build_s);
}

}  // namespace quorvalen
