// While a run measures, the process runs at high priority and keeps the system awake; the
// guard remembers what it changed so the restore puts exactly that back.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plattform/priority.h"
#include "util/log_line.h"

namespace quorvalen {

// Codes of the priority classes: 1 idle, 2 below_normal, 3 normal, 4 above_normal, 5 high,
// 6 realtime. Measuring always asks for high.
inline constexpr std::uint8_t PRIORITY_HIGH = 5;

// The code of the class obtained when measuring began (0 before the first raise).
extern std::atomic<std::uint8_t> GRANTED_PRIORITY;

// The nice value that stands for a class (0 for an unknown code).
int nice_of_priority_class(std::uint8_t code);

// "idle" ... "realtime" for codes 1 to 6 ("normal" for any other code).
std::string_view priority_class_name(std::uint8_t code);

struct PriorityGuard {
  enum State : std::uint8_t { PreviousUnread = 0, PreviousRead = 1, Unchanged = 2 };
  State state = Unchanged;
  std::optional<int> previous_nice;
  bool set_succeeded = false;
  ThreadNiceSnapshot threads;
  KeepAwake keep_awake;
};

// Sets the high class on every thread, records the class obtained in GRANTED_PRIORITY,
// keeps the system awake and logs one line.
PriorityGuard raise_priority(const LogCallback& log);

// Undoes what the guard changed; a guard in state Unchanged changes nothing.
void restore_priority(PriorityGuard& guard);

}  // namespace quorvalen
