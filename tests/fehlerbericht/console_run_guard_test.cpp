// A console run starts its crash guard, and the guard ends soon after the run.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include "e2e/run_binary.h"
#include "fehlerbericht/test_support.h"

namespace quorvalen {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;

TEST(ConsoleRunGuard, TheRunStartsAGuardThatEndsAfterIt) {
  // As subreaper this test inherits the guard once the run has ended and can wait for it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempFolder home;
  e2e::Started started =
      e2e::run_binary({.args = {"--only", "gpu"},
                       .env = {{"LOCALAPPDATA", home.path().string()}, {"HOME", home.path().string()}},
                       .unset = {"QUORVALEN_RUNS", "QUORVALEN_TEST_SOFTWARE_GPU", "QUORVALEN_MODUS_ZEIGEN",
                                 "QUORVALEN_TEST_GUARD_MS_PER_S"}});
  ASSERT_EQ(started.exit_code, 0) << started.err;

  siginfo_t info{};
  ASSERT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0) << "no guard was started";
  std::string command = read_text("/proc/" + std::to_string(info.si_pid) + "/comm");
  int status = 0;
  ASSERT_EQ(waitpid(info.si_pid, &status, 0), info.si_pid);
  EXPECT_EQ(command, "quorvalen\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);  // nothing else is left
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace quorvalen
