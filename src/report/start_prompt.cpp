/*
 * Shows the upload, runs-mode and priority notices before a measurement. Unless only_given or
 * repeats_given is set, it then waits up to START_COUNTDOWN_WAIT for a line on standard input. A
 * detached reader thread reads that line and signals the waiting prompt through an EnterChannel
 * held by shared_ptr, so the channel stays alive if the countdown ends while the thread is still
 * blocked in read.
 */
#include "report/start_prompt.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "plattform/thread.h"
#include "report/console_output.h"

namespace quorvalen {
namespace {

// Shown before every start, whatever the flags.
constexpr const char* UPLOAD_NOTICE =
    "\nEvery run is uploaded and then shown in your browser. There is no switch that\n"
    "skips the upload.\n"
    "\n"
    "Sent: hardware models and specifications, the measured values, telemetry and\n"
    "the Linux environment. After a crash, a hang, a rejected or partial run an\n"
    "error report with the same kind of data is sent as well.\n"
    "\n"
    "Nothing is kept next to this program. To keep the run or to delete it later,\n"
    "use \"Save run\" on the result page.\n";

constexpr const char* RUNS_MODE_NOTE =
    "\nDevelopment storage: the run, its deletion key and any error report stay in\n"
    "runs/ next to this program.\n";

constexpr const char* PRIORITY_NOTE =
    "\nWhile it measures, Quorvalen runs at high priority: other programs respond more slowly until it is done.\n";

// One message from the reader thread to the prompt; the reader may outlive the prompt.
struct EnterChannel {
  // Guards sent and pairs with signal; sent is written only by the reader thread.
  std::mutex lock;
  std::condition_variable signal;
  bool sent = false;
};

// Function-local static held for the whole read. A reader left blocked by an earlier prompt makes
// a later reader wait here instead of reading standard input alongside it.
std::mutex& standard_input_lock() {
  static std::mutex lock;
  return lock;
}

// Reads one line of standard input (a line, its end and a read error count alike).
void read_enter_key(const std::shared_ptr<EnterChannel>& channel) {
  {
    std::lock_guard input(standard_input_lock());
    char c = 0;
    while (true) {
      ssize_t got = ::read(STDIN_FILENO, &c, 1);
      // An interrupted read is retried. End of input (0) or an error ends the loop like Enter, so
      // a closed standard input starts the run at once.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
    }
  }
  // Taken only after the input lock is released, so the prompt never waits on the input lock.
  std::lock_guard guard(channel->lock);
  channel->sent = true;
  channel->signal.notify_all();
}

}  // namespace

void console_start_prompt(bool only_given, bool repeats_given, bool runs_mode) {
  print_text(UPLOAD_NOTICE);
  if (runs_mode) print_text(RUNS_MODE_NOTE);
  print_text(PRIORITY_NOTE);
  if (only_given || repeats_given) return;

  // The number shown comes from START_COUNTDOWN_SECONDS, while the wait below uses
  // START_COUNTDOWN_WAIT; both are 15 and must be changed together.
  print_text("\nPress Enter to start, or Ctrl+C to quit. Starting on its own in " +
             std::to_string(START_COUNTDOWN_SECONDS) + " seconds.\n");
  auto channel = std::make_shared<EnterChannel>();
  // Without a reader the countdown simply runs out.
  try {
    // Detached so returning from the prompt never joins a reader still blocked in read. If thread
    // creation throws, the catch below lets the countdown run out.
    start_thread("eingabe", [channel] { read_enter_key(channel); }).detach();
  } catch (const std::system_error&) {
  }
  const auto deadline = std::chrono::steady_clock::now() + START_COUNTDOWN_WAIT;
  {
    std::unique_lock guard(channel->lock);
    // The predicate covers spurious wakeups and a line that arrived before the wait began.
    channel->signal.wait_until(guard, deadline, [&] { return channel->sent; });
  }
  print_text("\n");
}

}  // namespace quorvalen
