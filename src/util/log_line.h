// The one sink of all log lines: console (or window), the event trail for fault reports,
// and the crash guard.
#pragma once

#include <string>

namespace quorvalen {

// Writes "  [{seconds since start:5.1} s] {text}" and hands the line on.
void record_log_line(const std::string& text);

}  // namespace quorvalen
