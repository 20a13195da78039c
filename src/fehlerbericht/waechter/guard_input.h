// The guard's input reader: lines of the pipe become channel texts; the end of input, a
// read error or a line that is not valid UTF-8 becomes the end marker.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fehlerbericht/waechter/line_channel.h"

namespace quorvalen {

// No message of the measuring process comes near this; a longer line is dropped whole, so a
// runaway writer cannot make the guard hold it in memory.
inline constexpr std::size_t GUARD_LINE_LIMIT = std::size_t{1} << 20;

// Reads fd until its end; body of the reader thread. Lines longer than GUARD_LINE_LIMIT bytes
// (line feed not counted) are skipped.
void read_guard_input(int fd, LineChannel& channel);

// The text without trailing Unicode white space (line feed and carriage return included).
std::string_view trim_trailing_white_space(std::string_view line);

}  // namespace quorvalen
