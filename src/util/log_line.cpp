#include "util/log_line.h"

#include <chrono>
#include <cstdio>

namespace quorvalen {
namespace {
const auto PROCESS_START = std::chrono::steady_clock::now();
}

void record_log_line(const std::string& text) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - PROCESS_START).count();
  std::printf("  [%5.1f s] %s\n", seconds, text.c_str());
  std::fflush(stdout);
}

}  // namespace quorvalen
