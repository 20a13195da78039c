#include "fehlerbericht/waechter/watched_process.h"

#include <signal.h>
#include <unistd.h>

#include "plattform/exit_code.h"
#include "plattform/process.h"

namespace quorvalen {
namespace {

class ParentProcess final : public WatchedProcess {
 public:
  explicit ParentProcess(ProcessHandle handle) : handle_(std::move(handle)) {}

  bool still_running() override { return !handle_.wait_for_exit(std::chrono::milliseconds(0)); }
  bool stopped() override { return handle_.is_stopped(); }
  bool wait_for_end(std::optional<std::chrono::milliseconds> limit) override { return handle_.wait_for_exit(limit); }
  std::optional<std::uint32_t> exit_code() override {
    // Only a parent can collect an exit status; the guard can read it while the process is
    // a zombie that its own parent has not reaped yet.
    auto status = handle_.unreaped_wait_status();
    if (!status) return std::nullopt;
    return exit_code_from_wait_status(*status);
  }
  // SIGKILL through the pidfd: the report names the hang; Linux has no chosen exit code.
  void terminate() override { handle_.send_signal(SIGKILL); }

 private:
  ProcessHandle handle_;
};

}  // namespace

std::unique_ptr<WatchedProcess> open_watched_parent(std::uint32_t pid) {
  // Only the process that started this guard may be watched (and ever be killed).
  if (pid == 0 || static_cast<pid_t>(pid) != getppid()) return nullptr;
  auto handle = ProcessHandle::open(static_cast<pid_t>(pid));
  if (!handle) return nullptr;
  // The parent may have ended before the pidfd was opened; then the id could already be another's.
  if (static_cast<pid_t>(pid) != getppid()) return nullptr;
  return std::make_unique<ParentProcess>(std::move(*handle));
}

}  // namespace quorvalen
