// The guard's input reader: lines of the pipe become channel texts; the end of input, a
// read error or a line that is not valid UTF-8 becomes the end marker.
#pragma once

#include <string>
#include <string_view>

#include "fehlerbericht/waechter/line_channel.h"

namespace quorvalen {

// Reads fd until its end; body of the reader thread.
void read_guard_input(int fd, LineChannel& channel);

// The text without trailing Unicode white space (line feed and carriage return included).
std::string_view trim_trailing_white_space(std::string_view line);

}  // namespace quorvalen
