// The world and car model built ahead of the scenes, on the thread "szenen-vorrat" that the
// run flow starts once the Ready screen shows; the flow waits for it after Start.
#pragma once

#include <chrono>
#include <optional>

namespace quorvalen::ui {

// Starts the thread; one already there is let go without waiting for it. A thread that
// cannot be started is not missed: the scenes then build the model themselves.
void start_model_preload();

// Waits for the thread to end, at most `limit` (none: without limit); one that does not end
// in time runs on by itself.
void wait_for_model_preload(std::optional<std::chrono::milliseconds> limit);

}  // namespace quorvalen::ui
