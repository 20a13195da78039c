#include "plattform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plattform/exit_code.h"

namespace quorvalen {
namespace {

// cat ends when its standard input closes, so the test decides when the child ends.
TEST(ProcessHandle, ExitStatusIsReadableOnlyWhileTheEndedChildIsUnreaped) {
  auto child = spawn_with_input_pipe("/bin/cat", {});
  ASSERT_TRUE(child) << child.fehler();
  auto handle = ProcessHandle::open(child->pid);
  ASSERT_TRUE(handle);
  EXPECT_FALSE(handle->wait_for_exit(std::chrono::milliseconds(0)));
  EXPECT_FALSE(handle->unreaped_wait_status());  // a running process has no exit code

  close(child->input_fd);
  EXPECT_TRUE(handle->wait_for_exit(std::nullopt));
  auto status = handle->unreaped_wait_status();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  int reaped = 0;
  ASSERT_EQ(waitpid(child->pid, &reaped, 0), child->pid);
  EXPECT_FALSE(handle->unreaped_wait_status());  // reaped: the code is gone
}

// Someone else's SIGKILL is a crash the guard reports; an interrupt reads as the shell shows it.
TEST(ProcessHandle, ASignalThroughThePidfdEndsTheProcess) {
  const std::pair<int, std::uint32_t> cases[] = {{SIGKILL, 0xC0000009u}, {SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& [signal_number, code] : cases) {
    auto child = spawn_with_input_pipe("/bin/cat", {});
    ASSERT_TRUE(child);
    EXPECT_EQ(getsid(child->pid), child->pid);  // a session of its own: no terminal signal reaches it
    auto handle = ProcessHandle::open(child->pid);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->send_signal(signal_number));
    EXPECT_TRUE(handle->wait_for_exit(std::nullopt));
    EXPECT_EQ(exit_code_from_wait_status(*handle->unreaped_wait_status()), code) << signal_number;
    int status = 0;
    waitpid(child->pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    close(child->input_fd);
  }
}

}  // namespace
}  // namespace quorvalen
