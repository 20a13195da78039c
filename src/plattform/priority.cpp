#include "plattform/priority.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace quorvalen {
namespace {

std::optional<int> nice_of(pid_t thread) {
  errno = 0;
  int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (value == -1 && errno != 0) return std::nullopt;
  return value;
}

std::vector<pid_t> thread_ids() {
  std::vector<pid_t> ids;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return {::gettid()};
  while (const dirent* entry = ::readdir(tasks)) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
  }
  ::closedir(tasks);
  return ids;
}

// The running inhibitors, so that whoever takes one out of the list ends it: the KeepAwake that
// started it, or end_keep_awake_now on the way out of the process.
struct Inhibitor {
  pid_t child;
  int feed;  // write end of the child's standard input; closing it ends the inhibitor
};
std::mutex inhibitors_lock;
std::vector<Inhibitor> inhibitors;

std::optional<Inhibitor> take_inhibitor(pid_t child) {
  std::lock_guard guard(inhibitors_lock);
  auto found =
      std::find_if(inhibitors.begin(), inhibitors.end(), [child](const Inhibitor& i) { return i.child == child; });
  if (found == inhibitors.end()) return std::nullopt;
  Inhibitor taken = *found;
  inhibitors.erase(found);
  return taken;
}

void end_inhibitor(const Inhibitor& inhibitor) {
  ::close(inhibitor.feed);
  // The child ends on its own once its input closes; a hung bus must not hang us.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t done = ::waitpid(inhibitor.child, nullptr, WNOHANG);
    if (done == inhibitor.child || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(inhibitor.child, SIGKILL);
  ::waitpid(inhibitor.child, nullptr, 0);
}

}  // namespace

std::optional<int> current_thread_nice() { return nice_of(::gettid()); }

ThreadNiceSnapshot set_process_nice(int nice) {
  ThreadNiceSnapshot snapshot;
  const pid_t self = ::gettid();
  for (pid_t thread : thread_ids()) {
    auto previous = nice_of(thread);
    if (!previous) continue;  // the thread has ended meanwhile
    bool set = ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0;
    snapshot.previous.emplace_back(thread, *previous);
    if (thread == self) snapshot.calling_thread_set = set;
  }
  return snapshot;
}

void restore_process_nice(const ThreadNiceSnapshot& snapshot) {
  const pid_t self = ::gettid();
  std::map<pid_t, int> recorded(snapshot.previous.begin(), snapshot.previous.end());
  auto own = recorded.find(self);
  const int fallback = own != recorded.end() ? own->second : 0;
  for (pid_t thread : thread_ids()) {
    auto found = recorded.find(thread);
    int value = found != recorded.end() ? found->second : fallback;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), value);
  }
}

KeepAwake& KeepAwake::operator=(KeepAwake&& other) noexcept {
  if (this != &other) {
    release();
    child_ = std::exchange(other.child_, -1);
  }
  return *this;
}

// The inhibited command is "cat" reading a pipe that only we hold open: when this process
// ends in any way, even killed, the pipe closes, cat ends and logind drops the inhibitor.
KeepAwake KeepAwake::acquire(const char* bus_socket) {
  KeepAwake guard;
  if (::access(bus_socket, F_OK) != 0) return guard;
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) return guard;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>("systemd-inhibit"),
                        const_cast<char*>("--what=sleep:idle"),
                        const_cast<char*>("--mode=block"),
                        const_cast<char*>("--who=Quorvalen"),
                        const_cast<char*>("--why=Messlauf"),
                        const_cast<char*>("cat"),
                        nullptr};
  pid_t child = -1;
  int failed = ::posix_spawnp(&child, "systemd-inhibit", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(feed[0]);
  if (failed != 0) {
    ::close(feed[1]);
    return guard;
  }
  guard.child_ = child;
  std::lock_guard list_guard(inhibitors_lock);
  inhibitors.push_back({child, feed[1]});
  return guard;
}

void KeepAwake::release() {
  if (child_ <= 0) return;
  // Nothing to take when end_keep_awake_now has ended the child already.
  if (auto inhibitor = take_inhibitor(std::exchange(child_, -1))) end_inhibitor(*inhibitor);
}

void end_keep_awake_now() {
  std::vector<Inhibitor> taken;
  {
    std::lock_guard guard(inhibitors_lock);
    taken.swap(inhibitors);
  }
  for (const Inhibitor& inhibitor : taken) end_inhibitor(inhibitor);
}

}  // namespace quorvalen
