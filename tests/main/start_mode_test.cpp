/*
 * Checks the start-up decisions of the program. guard_handover accepts only an exact guard form:
 * the flag first, then a decimal pid that fits 32 bits with at most one leading plus, then a
 * folder. decide_start_mode and output_redirected turn three inputs into a window or console mode:
 * whether there are arguments, the kinds of the standard handles, and whether a desktop exists.
 * mode_line renders these inputs as one status line, and mode_display_exit_code gives each mode
 * its own exit code.
 */
#include "main/start_mode.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

using K = StdHandleKind;

TEST(GuardHandover, OnlyTheExactFormStartsTheGuard) {
  // Arguments after the folder are ignored, so four arguments still match.
  auto guard = guard_handover({"--waechter", "+1234", "/tmp/berichte", "mehr"});
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(guard->watched_pid, 1234u);
  EXPECT_EQ(guard->reports_folder, "/tmp/berichte");
  // 4294967295 is the largest 32-bit value and is accepted, even with an empty folder; one more
  // overflows and is refused below.
  EXPECT_EQ(guard_handover({"--waechter", "4294967295", ""})->watched_pid, 4294967295u);

  // Refused: no folder, and a pid that is empty, negative, not digits, led by a blank or by two
  // plus signs, or too large. The flag is also refused in another letter case or when it is not
  // the first argument.
  const std::vector<std::string> refused[] = {
      {"--waechter", "1234"},        {"--waechter", "x", "y"},
      {"--waechter", "", "y"},       {"--waechter", "4294967296", "y"},
      {"--waechter", "-1", "y"},     {"--waechter", " 1", "y"},
      {"--waechter", "++1", "y"},    {"--Waechter", "1", "y"},
      {"x", "--waechter", "1", "y"},
  };
  for (const auto& args : refused) EXPECT_FALSE(guard_handover(args).has_value()) << testing::PrintToString(args);
}

TEST(StartMode, WindowOnlyWithoutArgumentsAndUnredirectedOutputOnADesktop) {
  struct Case {
    bool args;
    K out;
    K err;
    bool desktop;
    StartMode mode;
    bool redirected;
  };
  // A window needs all of these: no arguments, a desktop, and output and error output each None or
  // Console; File, Pipe or Device on either one counts as redirected.
  const Case cases[] = {
      {false, K::None, K::None, true, StartMode::Window, false},
      {false, K::Console, K::Console, true, StartMode::Window, false},
      {false, K::None, K::Console, true, StartMode::Window, false},
      {true, K::Console, K::Console, true, StartMode::Console, false},
      {false, K::File, K::Console, true, StartMode::Console, true},
      {false, K::Console, K::Pipe, true, StartMode::Console, true},
      {false, K::Device, K::Device, true, StartMode::Console, true},
      // No display named: nothing to open a window on.
      {false, K::Console, K::Console, false, StartMode::Console, false},
      {false, K::None, K::None, false, StartMode::Console, false},
  };
  for (const Case& c : cases) {
    // Standard input is Pipe in every case and window cases still occur, so input redirection does
    // not force the console.
    HandleKinds kinds{K::Pipe, c.out, c.err};
    EXPECT_EQ(decide_start_mode(c.args, kinds, c.desktop), c.mode);
    EXPECT_EQ(output_redirected(kinds), c.redirected);
  }
}

TEST(StartMode, ModeLineAndExitCodes) {
  // The fourth argument fills the caller's console field; the last field reads nein in both lines
  // shown.
  EXPECT_EQ(mode_line(StartMode::Console, false, {K::Console, K::File, K::Console}, true),
            "Modus Konsole: Argumente nein, Ausgabe Datei, Fehlerausgabe Konsole, Konsole des Aufrufers ja, "
            "vom Anhaengen ersetzt nein\n");
  EXPECT_EQ(mode_line(StartMode::Window, true, {K::None, K::None, K::Device}, false),
            "Modus Fenster: Argumente ja, Ausgabe keiner, Fehlerausgabe Geraet, Konsole des Aufrufers nein, "
            "vom Anhaengen ersetzt nein\n");
  EXPECT_EQ(mode_display_exit_code(StartMode::Window), 20);
  EXPECT_EQ(mode_display_exit_code(StartMode::Console), 21);
}

}  // namespace
}  // namespace quorvalen
