// The process the guard watches, behind an interface so the guard's decisions can be
// tested without a real process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorvalen {

class WatchedProcess {
 public:
  virtual ~WatchedProcess() = default;
  virtual bool still_running() = 0;
  // Stopped by a signal or a debugger: it cannot run, so its silence is no hang.
  virtual bool stopped() = 0;
  // True once the process has ended within the limit (nothing: without limit).
  virtual bool wait_for_end(std::optional<std::chrono::milliseconds> limit) = 0;
  // The exit code once the process has ended and the code can still be read; nothing while
  // it runs or when the code is lost.
  virtual std::optional<std::uint32_t> exit_code() = 0;
  virtual void terminate() = 0;
};

// The guard's parent, watched through a pidfd; nothing when pid is not the parent or
// cannot be opened.
std::unique_ptr<WatchedProcess> open_watched_parent(std::uint32_t pid);

}  // namespace quorvalen
