// Console output of the flows: every text goes out whole in one write, so lines from several
// threads never mix; log lines count seconds from the run clock.
#pragma once

#include <string>
#include <string_view>

#include "messlauf/run_clock.h"
#include "util/log_line.h"

namespace quorvalen {

// Standard output, written and flushed at once.
void print_text(std::string_view text);

// Standard error, written and flushed at once.
void print_error_text(std::string_view text);

// "  [{:5.1} s] {text}\n", then the bare text to record_log_line.
void print_progress_line(const RunClock& clock, const std::string& text);

// As print_progress_line with " ..." after the text: the parts' log lines.
void print_step_line(const RunClock& clock, const std::string& text);

// The two writers as callbacks; the clock must outlive them.
LogCallback progress_line_writer(const RunClock& clock);
LogCallback step_line_writer(const RunClock& clock);

}  // namespace quorvalen
