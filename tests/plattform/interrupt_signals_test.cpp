/*
 * Tests the exit codes of SIGHUP, SIGINT and SIGTERM, which are 128 plus the signal number, and
 * InterruptCatcher. The catcher sets the stop flag on the first signal, wakes wait, and puts back
 * the earlier handlers when it is destroyed. EXPECT_EXIT runs each catcher case in a forked child,
 * and the result comes back as its exit code.
 */
#include "plattform/interrupt_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

TEST(InterruptExitCodes, AreTheShellsCodesOfTheThreeSignals) {
  EXPECT_EQ(interrupt_exit_code(SIGINT), 130);
  // Only 129, 130 and 143 count as interrupts; 131, 137 and 139 are signal exits too but are
  // refused.
  for (std::uint32_t code : {129u, 130u, 143u}) EXPECT_TRUE(is_interrupt_exit_code(code)) << code;
  for (std::uint32_t code : {0u, 1u, 128u, 131u, 137u, 139u, 57762u})
    EXPECT_FALSE(is_interrupt_exit_code(code)) << code;
}

void count_signal(int) {}

// Each case in a child of its own: the catcher changes the process's signal handlers.
TEST(InterruptCatcher, TheFirstSignalStopsAndIsKeptThenTheOldHandlersReturn) {
  EXPECT_EXIT(
      {
        signal(SIGTERM, count_signal);
        std::atomic<bool> stop{false};
        bool ok = true;
        {
          InterruptCatcher catcher(stop);
          ok = ok && catcher.wait(10ms) == 0 && !stop.load();
          std::thread later([] {
            std::this_thread::sleep_for(20ms);
            // SIGTERM is raised first, so caught() must still report it after SIGINT follows.
            raise(SIGTERM);
            raise(SIGINT);
          });
          ok = ok && catcher.wait(std::nullopt) == SIGTERM;  // woken by the signal
          later.join();
          ok = ok && stop.load() && catcher.caught() == SIGTERM;
        }
        struct sigaction now {};
        sigaction(SIGTERM, nullptr, &now);
        ok = ok && now.sa_handler == count_signal;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal that was ignored before the catcher was made stays ignored, so raising it neither sets
// stop nor ends the wait. Only wake() ends the wait, and wait then returns 0.
TEST(InterruptCatcher, AnIgnoredSignalStaysIgnoredAndWakeEndsAWait) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        std::atomic<bool> stop{false};
        InterruptCatcher catcher(stop);
        raise(SIGHUP);
        std::thread waker([&catcher] {
          std::this_thread::sleep_for(20ms);
          catcher.wake();
        });
        const bool ok = catcher.wait(std::nullopt) == 0 && !stop.load();
        waker.join();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvalen
