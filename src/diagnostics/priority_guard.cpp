/*
 * Raises the whole process to the high class for measuring and lowers it again afterwards.
 * raise_priority reads the calling thread's nice value, sets the high class on every thread, then
 * reads the value back and maps it to a class code; that code goes into GRANTED_PRIORITY and the
 * log line. The returned guard carries what restore_priority needs, so restore must be handed the
 * guard that raise produced.
 */
#include "diagnostics/priority_guard.h"

#include <array>
#include <string>

namespace quorvalen {

// Written by each raise_priority call; stays 0 until the first one.
std::atomic<std::uint8_t> GRANTED_PRIORITY{0};

namespace {

// On Linux each class is one nice value.
struct PriorityClass {
  std::uint8_t code;
  std::string_view name;
  int nice;
};

// Each code and each nice value appears exactly once, so both lookups below find at most one row
// and the order of rows does not matter.
constexpr std::array<PriorityClass, 6> CLASSES{{
    {1, "idle", 19},
    {2, "below_normal", 10},
    {3, "normal", 0},
    {4, "above_normal", -5},
    {5, "high", -10},
    {6, "realtime", -20},
}};

constexpr std::uint8_t PRIORITY_NORMAL = 3;

// The class of a nice value that is exactly one of the six classes' values.
std::optional<std::uint8_t> priority_code_for_nice(int nice) {
  for (const PriorityClass& c : CLASSES) {
    if (c.nice == nice) return c.code;
  }
  // A nice value between two classes, for example 5, maps to no class.
  return std::nullopt;
}

}  // namespace

int nice_of_priority_class(std::uint8_t code) {
  for (const PriorityClass& c : CLASSES) {
    if (c.code == code) return c.nice;
  }
  // An unknown code gets 0, the nice value of normal.
  return 0;
}

std::string_view priority_class_name(std::uint8_t code) {
  for (const PriorityClass& c : CLASSES) {
    if (c.code == code) return c.name;
  }
  return "normal";
}

PriorityGuard raise_priority(const LogCallback& log) {
  PriorityGuard guard;
  guard.previous_nice = current_thread_nice();
  guard.threads = set_process_nice(nice_of_priority_class(PRIORITY_HIGH));
  guard.set_succeeded = guard.threads.calling_thread_set;
  // Read back rather than assumed, because the set may fail or land elsewhere: an obtained nice of
  // -10 records high (5), one of -3 matches no class.
  std::optional<int> obtained = current_thread_nice();

  std::optional<std::uint8_t> code;
  if (obtained) code = priority_code_for_nice(*obtained);
  // When the obtained value is unreadable or between classes, the class held before the raise is
  // reported; if that is unknown too, normal (3).
  if (!code && guard.previous_nice) code = priority_code_for_nice(*guard.previous_nice);
  const std::uint8_t granted = code.value_or(PRIORITY_NORMAL);
  GRANTED_PRIORITY.store(granted);

  guard.keep_awake = KeepAwake::acquire();

  const std::string name(priority_class_name(granted));
  if (granted == PRIORITY_HIGH) {
    log("Prozessprioritaet beim Messen: high");
  } else {
    log("Prozessprioritaet: high gewuenscht, " + name + " erhalten - gemessen wird mit " + name +
        " (E-277; der Riegel nennt sie)");
  }
  // PreviousRead only when the nice before the raise was read; restore then replays the thread
  // snapshot instead of forcing normal.
  guard.state = guard.previous_nice ? PriorityGuard::PreviousRead : PriorityGuard::PreviousUnread;
  return guard;
}

void restore_priority(PriorityGuard& guard) {
  if (guard.state == PriorityGuard::Unchanged) return;
  guard.keep_awake.release();
  // Keep-awake is released in every changed state; the nice values are only touched when the raise
  // set the calling thread.
  if (!guard.set_succeeded) return;
  if (guard.state == PriorityGuard::PreviousRead) {
    restore_process_nice(guard.threads);
  } else {
    set_process_nice(nice_of_priority_class(PRIORITY_NORMAL));
  }
}

}  // namespace quorvalen
