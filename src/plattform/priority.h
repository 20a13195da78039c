// Scheduling priority and keep-awake. Linux has no process priority class: the class is a
// nice value applied to every thread of the process (threads started later inherit it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>
#include <vector>

namespace quorvalen {

// The nice value of the calling thread, or nothing when it cannot be read.
std::optional<int> current_thread_nice();

// What a process-wide nice change replaced, per thread, to put it back.
struct ThreadNiceSnapshot {
  std::vector<std::pair<pid_t, int>> previous;  // thread id, nice before the change
  bool calling_thread_set = false;              // the change took on the calling thread
};

// Sets the nice value of every thread of the process (/proc/self/task).
ThreadNiceSnapshot set_process_nice(int nice);

// Gives every thread still alive its value from the snapshot; threads started since then
// get the calling thread's previous value.
void restore_process_nice(const ThreadNiceSnapshot& snapshot);

// Keeps the system from sleeping while it lives: a logind "sleep:idle" inhibitor held by a
// child process, when a system bus is there; otherwise it does nothing.
class KeepAwake {
 public:
  KeepAwake() = default;
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;
  KeepAwake(KeepAwake&& other) noexcept { *this = std::move(other); }
  KeepAwake& operator=(KeepAwake&& other) noexcept;
  ~KeepAwake() { release(); }

  // bus_socket: where the system bus listens (tests point it elsewhere).
  static KeepAwake acquire(const char* bus_socket = "/run/dbus/system_bus_socket");
  void release();
  bool holding() const { return child_ > 0; }

 private:
  pid_t child_ = -1;
};

// Ends every keep-awake child now, from any thread: for a process that is about to end while
// another thread still holds its KeepAwake (whose release then does nothing).
void end_keep_awake_now();

}  // namespace quorvalen
