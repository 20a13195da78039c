/*
 * Writes console text to stdout or stderr in one fwrite followed by a flush, and pairs every timed
 * progress or step line with a bare copy for record_log_line.
 */
#include "report/console_output.h"

#include <cstdio>

namespace quorvalen {
namespace {

void write_whole(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void print_text(std::string_view text) { write_whole(stdout, text); }

void print_error_text(std::string_view text) { write_whole(stderr, text); }

void print_progress_line(const RunClock& clock, const std::string& text) {
  print_text(format_console_log_line(clock.seconds(), text));
  record_log_line(text);
}

void print_step_line(const RunClock& clock, const std::string& text) {
  print_text(format_console_log_line(clock.seconds(), text, " ..."));
  record_log_line(text);
}

LogCallback progress_line_writer(const RunClock& clock) {
  // The lambda holds the clock by reference, so the seconds are read anew at each call.
  return [&clock](const std::string& text) { print_progress_line(clock, text); };
}

LogCallback step_line_writer(const RunClock& clock) {
  return [&clock](const std::string& text) { print_step_line(clock, text); };
}

}  // namespace quorvalen
