/*
 * Plays a physics scene in the window without measuring it. Vorfuehrung draws a first frame, waits
 * the capped lead time, then moves scene time forward with the wall clock but never past what the
 * physics has ready, drawing each new time into a window copy for the presenter. The frame rate
 * goes to the melder at most every half second and once more at the end. The result records
 * frames, lead and loop seconds, the scene time held back, and whether the show finished, was cut
 * at the time limit, or failed.
 */
#include "szenen/lauf/zeigen.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <thread>

#include "szenen/geraet/abbruch.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/lauf/herzschlag.h"
#include "util/decimal.h"
#include "util/elapsed.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

constexpr double LONGEST_LEAD_S = 30.0;
constexpr double LONGEST_SHOW_S = 60.0;
constexpr double LONGEST_STEP_S = 0.1;
constexpr double PHYSICS_PATIENCE_S = 120.0;
constexpr double PROGRESS_INTERVAL_S = 0.5;

class Vorfuehrung {
 public:
  Vorfuehrung(const SzenenGeraet& geraet, Buehne& buehne, Szene& scene, Anzeiger& anzeiger, SzenenMelder& melder)
      : geraet_(geraet), buehne_(buehne), scene_(scene), anzeiger_(anzeiger), melder_(melder) {}

  ZeigeErgebnis run(double lead_s) {
    const SzenenUhr::time_point start = SzenenUhr::now();
    // The picture at scene time 0 goes up first, so the window shows the scene during the lead
    // wait; a GPU error ends the show before any waiting.
    if (!draw(0.0f)) return result_;
    while (seconds_since(start) < std::min(lead_s, LONGEST_LEAD_S) && !scene_stop_requested())
      std::this_thread::sleep_for(20ms);
    result_.lead_s = seconds_since(start);

    const double duration = scene_.szenen_info().dauer;
    const SzenenUhr::time_point display_start = SzenenUhr::now();
    // The frame counter and the report timer start with the display loop, not with the lead wait.
    zaehler_ = BildZaehler(display_start);
    last_report_ = display_start;
    if (duration > 0 && !loop(start, display_start, duration)) return result_;
    result_.run_s = seconds_since(display_start);
    geraet_.device->wait_idle();
    report_rate();
    return result_;
  }

 private:
  // The display loop; false when it ended with an error.
  bool loop(SzenenUhr::time_point start, SzenenUhr::time_point display_start, double duration) {
    const double longest_show = longest_show_s();
    double shown = 0;  // K
    SzenenUhr::time_point last_advance = display_start;
    SzenenUhr::time_point last_pass = display_start;
    while (!scene_stop_requested()) {
      // The limit is measured from the start of run, so the lead wait counts against it too.
      if (seconds_since(start) > longest_show) {
        result_.art = ZeigeErgebnis::Gekuerzt;
        return true;
      }
      const SzenenUhr::time_point now = SzenenUhr::now();
      // Example: shown is 1.00, 0.03 s passed since the last pass, and the physics is ready to
      // 1.02. Then wanted is 1.03, next is 1.02, and 0.01 goes to held_s. A pause longer than 0.1
      // s advances wanted by only 0.1.
      const double wanted =
          std::min(shown + std::min(std::chrono::duration<double>(now - last_pass).count(), LONGEST_STEP_S), duration);
      last_pass = now;
      const double ready = scene_.physics_time_ready();
      // Taking the max with shown keeps scene time from going backwards when the physics reports
      // less than has already been shown.
      const double next = std::min(wanted, std::max(ready, shown));
      result_.held_s += wanted - next;
      // Nothing new to draw: patience is counted from the last drawn frame, and reaching the
      // duration here ends the show as finished.
      if (next <= shown) {
        if (seconds_since(last_advance) > PHYSICS_PATIENCE_S)
          return fail("the physics did not advance for " + std::to_string(static_cast<int>(PHYSICS_PATIENCE_S)) + " s");
        if (next >= duration) return true;
        maybe_report_rate();
        std::this_thread::sleep_for(2ms);
        continue;
      }
      if (presenter_stalled(*anzeiger_.zustand)) return fail("the window took no more pictures from this card");
      if (!draw(static_cast<float>(next))) return false;
      count_fps(zaehler_);
      maybe_report_rate();
      // When the physics held this frame back, a short sleep lets real time pass before the next
      // pass.
      if (next < wanted) std::this_thread::sleep_for(2ms);
      result_.frames += 1;
      last_advance = SzenenUhr::now();
      shown = next;
      if (shown >= duration) return true;
    }
    return true;
  }

  // One picture at scene time t into a window copy, handed to the presenter; at most one
  // earlier picture stays in flight. False after a GPU error.
  bool draw(float t) {
    std::shared_ptr<BildKopie> copy = make_frame_copy(anzeiger_);
    scene_.record_frame(
        Bildziel{copy->sicht.get(), anzeiger_.format, copy->breite, copy->hoehe, geraet_, buehne_, nullptr}, t);
    in_flight_.push_back(mark_submission(geraet_));
    hand_frame_to_presenter(*anzeiger_.zustand, std::move(copy));
    // Waits on every older submission, so only the one just made is still pending when the next
    // draw starts.
    while (in_flight_.size() > 1) {
      wait_for_submission(geraet_, in_flight_.front());
      in_flight_.pop_front();
    }
    if (auto text = take_gpu_error(geraet_)) return fail(*text);
    return true;
  }

  bool fail(std::string text) {
    result_.art = ZeigeErgebnis::Fehler;
    result_.fehler = std::move(text);
    return false;
  }

  void maybe_report_rate() {
    if (seconds_since(last_report_) < PROGRESS_INTERVAL_S) return;
    report_rate();
  }

  void report_rate() {
    last_report_ = SzenenUhr::now();
    melder_.send_scene_progress(zaehler_.has_value, zaehler_.fps, rate_since(zaehler_));
  }

  const SzenenGeraet& geraet_;
  Buehne& buehne_;
  Szene& scene_;
  Anzeiger& anzeiger_;
  SzenenMelder& melder_;
  ZeigeErgebnis result_;
  BildZaehler zaehler_;
  SzenenUhr::time_point last_report_;
  std::deque<Abgabe> in_flight_;
};

}  // namespace

double longest_show_s() {
  const char* text = std::getenv("QUORVALEN_TEST_ZEIGEDAUER_MS");
  if (text == nullptr) return LONGEST_SHOW_S;
  const std::optional<std::uint32_t> ms = parse_u32_decimal(text);
  // Unparsable text, 0 and values above 60000 fall back to 60 s; for example, 2500 gives 2.5 s.
  if (!ms || *ms < 1 || *ms > LONGEST_SHOW_S * 1000) return LONGEST_SHOW_S;
  return *ms / 1000.0;
}

ZeigeErgebnis show_physics_scene(const SzenenGeraet& geraet, Buehne& buehne, Szene& scene, Anzeiger& anzeiger,
                                 double lead_s, SzenenMelder& melder) {
  // The heartbeat lives until the show has returned its result.
  Herzschlag heartbeat("scene " + std::string(scene.szenen_info().name) + " playback", 0, melder);
  return Vorfuehrung(geraet, buehne, scene, anzeiger, melder).run(lead_s);
}

}  // namespace quorvalen
