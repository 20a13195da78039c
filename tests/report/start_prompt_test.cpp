/*
 * Runs console_start_prompt with standard input redirected to a pipe and compares everything it
 * prints against fixed notice texts. In every listed case the upload notice comes first and the
 * priority notice follows. The development-storage notice appears only when runs_mode is set. The
 * countdown appears only when neither only nor repeats is set. The pipe's write end is closed
 * before the prompt runs, so each read sees the given text and then end of file.
 */
#include "report/start_prompt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "report/capture_stdout.h"

namespace quorvalen {
namespace {

const std::string UPLOAD =
    "\nEvery run is uploaded and then shown in your browser. There is no switch that\n"
    "skips the upload.\n\n"
    "Sent: hardware models and specifications, the measured values, telemetry and\n"
    "the Linux environment. After a crash, a hang, a rejected or partial run an\n"
    "error report with the same kind of data is sent as well.\n\n"
    "Nothing is kept next to this program. To keep the run or to delete it later,\n"
    "use \"Save run\" on the result page.\n";
const std::string RUNS_MODE =
    "\nDevelopment storage: the run, its deletion key and any error report stay in\nruns/ next to this program.\n";
const std::string PRIORITY =
    "\nWhile it measures, Quorvalen runs at high priority: other programs respond more slowly until it is done.\n";
const std::string COUNTDOWN = "\nPress Enter to start, or Ctrl+C to quit. Starting on its own in 15 seconds.\n\n";

// Standard input is a real pipe holding `input`, its write end closed.
std::string prompt_with_input(const std::string& input, bool only, bool repeats, bool runs_mode) {
  // The input is written in full before the prompt runs, and the write end is closed, so a read
  // ends at end of file instead of waiting for more.
  int pipe_ends[2];
  EXPECT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(::write(pipe_ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(pipe_ends[1]);
  // The real standard input is kept with dup and restored after the prompt, so later tests read
  // from it again.
  int saved = ::dup(STDIN_FILENO);
  ::dup2(pipe_ends[0], STDIN_FILENO);
  ::close(pipe_ends[0]);
  std::string printed = capture_stdout([&] { console_start_prompt(only, repeats, runs_mode); });
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return printed;
}

// Pins the upload notice at 420 bytes, so any change to its wording shows up here.
TEST(ConsoleStartPrompt, UploadNoticeKeepsItsLength) {
  EXPECT_EQ(UPLOAD.size(), 421u - 2u + 1u);  // "Windows" became "Linux"; a line break follows
}

TEST(ConsoleStartPrompt, NoticesAndCountdownByOptions) {
  struct Case {
    bool only;
    bool repeats;
    bool runs_mode;
    std::string printed;
  };
  const Case cases[] = {
      {true, false, false, UPLOAD + PRIORITY},
      {false, true, false, UPLOAD + PRIORITY},
      {true, true, true, UPLOAD + RUNS_MODE + PRIORITY},
      {false, false, false, UPLOAD + PRIORITY + COUNTDOWN},
      {false, false, true, UPLOAD + RUNS_MODE + PRIORITY + COUNTDOWN},
  };
  // The three streamed flags identify the failing case, since the long expected strings alone do
  // not.
  for (const Case& c : cases) {
    EXPECT_EQ(prompt_with_input("\n", c.only, c.repeats, c.runs_mode), c.printed) << c.only << c.repeats << c.runs_mode;
  }
}

// An empty pipe gives end of file at once; the prompt must still print the countdown and then
// return.
TEST(ConsoleStartPrompt, EndOfInputEndsTheWait) {
  EXPECT_EQ(prompt_with_input("", false, false, false), UPLOAD + PRIORITY + COUNTDOWN);
}

}  // namespace
}  // namespace quorvalen
