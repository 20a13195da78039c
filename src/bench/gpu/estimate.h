// How long the GPU part will take: the estimate from each card's probe, the question before
// a long graphics part, and the budget line after the last card. Scene time never counts.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/geruest.h"
#include "bench/gpu/labor_karte.h"
#include "util/log_line.h"

namespace quorvalen {

inline constexpr double GPU_BUDGET_PER_CARD_S = 56;
inline constexpr double GPU_QUESTION_THRESHOLD_S = 600;
inline constexpr std::chrono::seconds GPU_QUESTION_COUNTDOWN{30};

struct GpuEstimate {
  double low = 0;             // largest estimate with the counted repetitions
  double high = 0;            // largest estimate with every extra repetition
  double upper_per_card = 0;  // U: the bound the budget line compares with
};

// Cards without a positive finite probe are left out; no card counted gives 0 to 0 s.
GpuEstimate estimate_gpu_time(const std::vector<const LaborKarte*>& cards, const Geruest& geruest);

// Reads one console answer line, or nothing when none came within the wait.
using ConsoleAnswer = std::function<std::optional<std::string>(std::chrono::seconds wait)>;

// Reads standard input on a detached thread, waiting at most `wait` for its line.
std::optional<std::string> read_console_answer(std::chrono::seconds wait);

// A line that, trimmed, is exactly "n" or "N".
bool answer_skips(std::string_view line);

// Logs the estimate and, for a long graphics part, asks (the window's sink first, else the
// console). False when the user skips: then the skip line is logged and the panel marked;
// the caller adds the run flag "partial".
bool ask_before_graphics(const GpuEstimate& estimate, size_t card_count, const LogCallback& log,
                         const ConsoleAnswer& console);

// "Grafik fertig: ..." and, with scene time, the scene line.
void log_budget_line(double kernel_seconds, size_t card_count, double scene_seconds, double upper_per_card,
                     const LogCallback& log);

}  // namespace quorvalen
