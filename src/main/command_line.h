// The console front end: options parsed, help or notices printed, or the console flow run;
// every outcome becomes the exit code.
#pragma once

#include <string>
#include <vector>

namespace quorvalen {

// 0 (help, notices, the flow succeeded), 1 (the flow failed), 2 (options not parseable).
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace quorvalen
