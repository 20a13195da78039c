// What the benchmark programs read besides their own figures: the thread's processor time,
// which stops while the thread waits, and the machine's load average to print beside them.
#pragma once

#include <time.h>

#include <fstream>
#include <string>

namespace quorvalen {

inline double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// "1.23 0.98 0.75": the last 1, 5 and 15 minutes.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace quorvalen
