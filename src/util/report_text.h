// Free text made fit for records, fault reports and the guard: no control characters, single
// blanks, nothing from the first path-like word on, at most 180 characters of whole words.
#pragma once

#include <string>
#include <string_view>

namespace quorvalen {

inline constexpr std::size_t REPORT_TEXT_WIDTH = 180;

// Every cut is marked with one "…". Invalid UTF-8 bytes count as U+FFFD.
std::string clean_report_text(std::string_view text);

}  // namespace quorvalen
