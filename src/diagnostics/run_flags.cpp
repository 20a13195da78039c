#include "diagnostics/run_flags.h"

#include <algorithm>

namespace quorvalen {

void add_run_flag(Run& run, std::string_view flag) {
  // Linear search keeps each flag at most once; adding a flag again leaves the order unchanged.
  if (std::find(run.flags.begin(), run.flags.end(), flag) == run.flags.end()) run.flags.emplace_back(flag);
}

bool has_partial_flag(const std::vector<std::string>& flags) {
  return std::find(flags.begin(), flags.end(), "partial") != flags.end();
}

}  // namespace quorvalen
