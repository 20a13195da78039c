// The one sink of all log lines. The writers that show a line (the console's log callbacks)
// print it with their own clock and then pass the bare text here; the sink cleans it and
// hands it to the installed forwarder (the event trail and the crash guard).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvalen {

// How the flows hand log lines to the parts they call.
using LogCallback = std::function<void(const std::string& text)>;

// Receives every cleaned, non-empty line.
using LogLineForwarder = std::function<void(const std::string& cleaned)>;

// Cleans the text (clean_report_text); an empty result is dropped. Any thread.
void record_log_line(const std::string& text);

// Installs the forwarder (replacing any earlier one; an empty function removes it).
void set_log_line_forwarder(LogLineForwarder forwarder);

// "  [{seconds:5.1} s] {text}{suffix}\n": the console's log line.
std::string format_console_log_line(double seconds, std::string_view text, std::string_view suffix = {});

}  // namespace quorvalen
