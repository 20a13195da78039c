// The program entry: guard hand-over, the start mode with its standard handles, the mode
// display, the adapter list, and the front end that runs.
#pragma once

#include <string>
#include <vector>

namespace quorvalen {

// Arguments without the program name; returns the exit code.
int run_program(const std::vector<std::string>& arguments);

}  // namespace quorvalen
