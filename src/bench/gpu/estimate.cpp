/*
 * Turns each card's probe into a time range for the graphics part, asks before a long one, and
 * afterwards judges the measured time. estimate_gpu_time feeds ask_before_graphics. That function
 * logs the range and asks only when the slowest card's upper time multiplied by the card count
 * exceeds the threshold. The answer comes from the window's sink, or else from a ConsoleAnswer
 * such as read_console_answer. log_budget_line closes with the budget check.
 */
#include "bench/gpu/estimate.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "bench/progress.h"
#include "plattform/thread.h"

namespace quorvalen {
namespace {

std::string fixed0(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// One line handed from the reader thread to the waiting part.
struct AnswerChannel {
  std::mutex lock;
  std::condition_variable arrived;
  std::optional<std::string> line;
};

}  // namespace

GpuEstimate estimate_gpu_time(const std::vector<const LaborKarte*>& cards, const Geruest& g) {
  const double a = dauer_in_sekunden(g.aufwaermen);
  const double d = dauer_in_sekunden(g.dauer);
  const double s = g.abschnitte == 0 ? 1 : static_cast<double>(g.abschnitte);
  const double w = static_cast<double>(g.wiederholungen);
  const double n = static_cast<double>(g.nachmessen);
  GpuEstimate e;
  for (const LaborKarte* card : cards) {
    // A missing, infinite, NaN or non-positive probe drops the card; with no card left, low and
    // high stay 0.
    if (!card->probe || !std::isfinite(*card->probe) || *card->probe <= 0) continue;
    const double groups = std::min<double>(std::max<uint32_t>(card->limits.maxComputeWorkgroupsPerDimension, 1), 1024);
    // E.g. workgroup_size 256, 1024 groups and a probe of 1e12 give 256 * 1024 * 4096 * 16 / 1e12,
    // about 0.017 s.
    double t = card->workgroup_size * groups * 4096 * 8 * 2 / *card->probe;
    if (!std::isfinite(t) || t <= 0) t = 0.1;
    const double x = std::min(t, 0.1);
    // r * s * (d / s + x) equals r * d + r * s * x, so each repetition costs its duration plus one
    // x per section.
    auto estimate = [&](double r) { return 8 * (a + x + r * s * (d / s + x) + t + 2 * x + 0.8); };
    double low = estimate(w), high = estimate(w + n);
    // Taking the maximum makes the range that of the slowest card; NaN estimates are skipped so
    // they cannot reach std::max.
    if (!std::isnan(low)) e.low = std::max(e.low, low);
    if (!std::isnan(high)) e.high = std::max(e.high, high);
  }
  // Puts the cap 0.1 in place of x and uses no probe, so this bound exists even when no card was
  // counted.
  e.upper_per_card = 8 * ((d / s + 0.1) * s * (w + n) + a + 0.1) + 8.8;
  return e;
}

// Trims ASCII whitespace first, so " n\r\n" skips, while "no" or a blank line does not.
bool answer_skips(std::string_view line) {
  const std::string_view blanks = " \t\r\n\v\f";
  size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return false;
  std::string_view trimmed = line.substr(first, line.find_last_not_of(blanks) - first + 1);
  return trimmed == "n" || trimmed == "N";
}

std::optional<std::string> read_console_answer(std::chrono::seconds wait) {
  auto channel = std::make_shared<AnswerChannel>();
  // Not joined: it may stay blocked on standard input after the wait is over.
  start_thread("gpu-antwort", [channel] {
    std::string text;
    // End of input gives an empty line, which answer_skips treats as going on.
    if (!std::getline(std::cin, text)) text.clear();
    std::lock_guard<std::mutex> guard(channel->lock);
    channel->line = text;
    channel->arrived.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(channel->lock);
  // The predicate also catches a line that arrived before the wait began; on timeout the optional
  // stays empty.
  channel->arrived.wait_for(guard, wait, [&] { return channel->line.has_value(); });
  return channel->line;
}

bool ask_before_graphics(const GpuEstimate& e, size_t card_count, const LogCallback& log,
                         const ConsoleAnswer& console) {
  if (!std::isfinite(e.high)) return true;
  log("  Zeitbedarf gerechnet: " + fixed0(e.low) + " bis " + fixed0(e.high) +
      " s je Karte - unten ohne Nachmessen, oben mit dem hoechstzulaessigen. Aus dem Probelauf gerechnet, nicht "
      "gemessen. Budget " +
      fixed0(GPU_BUDGET_PER_CARD_S) + " s, Obergrenze " + fixed0(e.upper_per_card) + " s.");
  const double total = e.high * static_cast<double>(card_count);
  // E.g. high 120 s with 6 cards gives 720 s, above the 600 s threshold, so the question says 12
  // min.
  if (!(total > GPU_QUESTION_THRESHOLD_S)) return true;
  log("Der Grafikteil dauert auf dieser Hardware rund " + fixed0(total / 60) +
      " min. Weiter? [J/n] - ohne Antwort geht es in " + std::to_string(GPU_QUESTION_COUNTDOWN.count()) +
      " s von selbst weiter.");
  bool skip = false;
  std::optional<uint8_t> answer = ask_graphics_through_sink(GPU_QUESTION_THRESHOLD_S, GPU_QUESTION_COUNTDOWN);
  // Only a sink answer other than GRAPHICS_NO_ANSWER decides; otherwise the console waits the
  // countdown, and silence there means going on.
  if (answer && *answer != GRAPHICS_NO_ANSWER) {
    skip = *answer == GRAPHICS_SKIP;
  } else {
    std::optional<std::string> line = console(GPU_QUESTION_COUNTDOWN);
    skip = line && answer_skips(*line);
  }
  if (!skip) return true;
  log("Grafik uebersprungen - so beantwortet.");
  emit_progress(PanelStatus{PANEL_GRAPHICS, PANEL_SKIPPED});
  return false;
}

// E.g. 2 cards with upper_per_card 150 give budget 112 s and limit 300 s; 200 s of kernel time
// then gets the middle verdict.
void log_budget_line(double kernel_seconds, size_t card_count, double scene_seconds, double upper_per_card,
                     const LogCallback& log) {
  const double budget = GPU_BUDGET_PER_CARD_S * static_cast<double>(card_count);
  const double limit = upper_per_card * static_cast<double>(card_count);
  std::string verdict;
  if (kernel_seconds <= budget) verdict = "im Budget";
  else if (kernel_seconds <= limit)
    verdict =
        "ueber dem Budget, unter der Obergrenze - die Karte ist langsamer als die, an der das Budget gemessen wurde";
  else verdict = "UEBER DER OBERGRENZE - das gehoert nachgerechnet, eine der Schranken haelt nicht";
  log("Grafik fertig: " + fixed0(kernel_seconds) + " s fuer " + std::to_string(card_count) + " Karte(n), Budget " +
      fixed0(budget) + " s, Obergrenze " + fixed0(limit) + " s - " + verdict);
  if (scene_seconds > 0)
    log("  dazu die Szenen der Karten: " + fixed0(scene_seconds) + " s - nicht im Budget (WP-A10c)");
}

}  // namespace quorvalen
