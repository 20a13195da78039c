/*
 * Tests raise_priority and restore_priority as a pair. raise_priority passes each report line to
 * the given callback and returns a PriorityGuard, and restore_priority must be called with that
 * guard afterwards to bring the nice values back. The outcome shows in the guard's set_succeeded
 * and in the shared GRANTED_PRIORITY counter. Tests that change the priority or the user run in a
 * child through EXPECT_EXIT, so the test process keeps its own. The last test checks that
 * add_run_flag drops repeats and that has_partial_flag matches whole entries only.
 */
#include "diagnostics/priority_guard.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/run_flags.h"

namespace quorvalen {
namespace {

// On Linux each thread has its own nice value, so passing a thread id reads that one thread's
// value.
int nice_of_thread(pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

// The child reports through its exit code: 10 when dropping root fails, 1 on any mismatch, and 0
// only when every check holds. To pass, the single refusal line, a GRANTED_PRIORITY of 3 and an
// unset set_succeeded must all hold, and the thread's nice value must be back at 0.
TEST(PriorityGuard, RefusedRaiseReportsTheClassObtained) {
  // A process without the right to raise: as root, become "nobody" first (in a child only).
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(10);
        std::vector<std::string> lines;
        PriorityGuard guard = raise_priority([&](const std::string& line) { lines.push_back(line); });
        bool ok = lines ==
                      std::vector<std::string>{
                          "Prozessprioritaet: high gewuenscht, normal erhalten - "
                          "gemessen wird mit normal (E-277; der Riegel nennt sie)"} &&
                  GRANTED_PRIORITY.load() == 3 && !guard.set_succeeded;
        restore_priority(guard);
        std::_Exit(ok && nice_of_thread(::gettid()) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PriorityGuard, GrantedRaiseCoversEveryThreadAndRestoresIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "raising the priority needs CAP_SYS_NICE";
  // The restore checks compare against 0, so the test needs a baseline of 0 to start from.
  ASSERT_EQ(nice_of_thread(::gettid()), 0);
  EXPECT_EXIT(
      {
        // A thread that exists before the raise must be raised and restored as well.
        std::atomic<pid_t> other{0};
        std::atomic<bool> done{false};
        std::thread worker([&] {
          // The parent waits until this id is set, so the thread already exists when
          // raise_priority runs.
          other = ::gettid();
          while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (other == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::string> lines;
        PriorityGuard guard = raise_priority([&](const std::string& line) { lines.push_back(line); });
        bool raised = lines == std::vector<std::string>{"Prozessprioritaet beim Messen: high"} &&
                      GRANTED_PRIORITY.load() == 5 && nice_of_thread(::gettid()) == -10 &&
                      nice_of_thread(other.load()) == -10;
        restore_priority(guard);
        bool restored =
            nice_of_thread(::gettid()) == 0 && nice_of_thread(other.load()) == 0 && GRANTED_PRIORITY.load() == 5;
        done = true;
        worker.join();
        std::_Exit(raised && restored ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PriorityGuard, UnchangedGuardRestoresNothing) {
  // A default guard records no change, so restoring it must leave GRANTED_PRIORITY at 0 in the
  // test process itself.
  PriorityGuard guard;
  restore_priority(guard);
  EXPECT_EQ(GRANTED_PRIORITY.load(), 0);
}

TEST(RunFlags, EachFlagOnceInFirstAddedOrder) {
  quorvalen::Run run;  // qualified: gtest's Test::Run hides it
  add_run_flag(run, "vm");
  add_run_flag(run, "partial");
  // The repeated "vm" is ignored and keeps its first position.
  add_run_flag(run, "vm");
  EXPECT_EQ(run.flags, (std::vector<std::string>{"vm", "partial"}));
  EXPECT_TRUE(has_partial_flag(run.flags));
  // "partial_x" only starts with "partial", so it does not count.
  EXPECT_FALSE(has_partial_flag({"vm", "partial_x"}));
}

}  // namespace
}  // namespace quorvalen
