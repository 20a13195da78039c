// The console's start prompt: the upload and priority notices and, for a plain full run,
// 15 seconds to start at once with Enter or to quit with Ctrl+C.
#pragma once

#include <chrono>

namespace quorvalen {

inline constexpr int START_COUNTDOWN_SECONDS = 15;
inline constexpr std::chrono::seconds START_COUNTDOWN_WAIT{15};

// runs_mode: runs are kept beside the program (QUORVALEN_RUNS), which the notice mentions.
void console_start_prompt(bool only_given, bool repeats_given, bool runs_mode);

}  // namespace quorvalen
