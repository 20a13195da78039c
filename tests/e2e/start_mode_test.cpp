#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/run_binary.h"

namespace quorvalen::e2e {
namespace {

// The child shares this process's session, so it finds the same terminal (or none).
std::string caller_terminal_word() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return "nein";
  ::close(fd);
  return "ja";
}

std::string mode_line(const std::string& mode, const std::string& args, const std::string& out,
                      const std::string& err) {
  return "Modus " + mode + ": Argumente " + args + ", Ausgabe " + out + ", Fehlerausgabe " + err +
         ", Konsole des Aufrufers " + caller_terminal_word() + ", vom Anhaengen ersetzt nein\n";
}

TEST(ModeDisplay, RedirectedOutputIsAConsoleStart) {
  struct Case {
    Launch launch;
    std::string line;
  };
  const Case cases[] = {
      {{.out = Handle::File, .err = Handle::Null}, mode_line("Konsole", "nein", "Datei", "Geraet")},
      {{.out = Handle::Pipe, .err = Handle::Closed}, mode_line("Konsole", "nein", "Leitung", "keiner")},
      {{.args = {"--help"}, .out = Handle::File, .err = Handle::File}, mode_line("Konsole", "ja", "Datei", "Datei")},
  };
  for (const Case& c : cases) {
    Launch launch = c.launch;
    launch.env["QUORVALEN_MODUS_ZEIGEN"] = "";
    Started started = run_binary(launch);
    EXPECT_EQ(started.exit_code, 21);
    EXPECT_EQ(started.out, c.line);
  }
}

TEST(ModeDisplay, NoHandlesAndNoArgumentsIsAWindowStart) {
  Started started = run_binary({.env = {{"QUORVALEN_MODUS_ZEIGEN", "1"}, {"DISPLAY", ":0"}},
                                .in = Handle::Closed,
                                .out = Handle::Closed,
                                .err = Handle::Closed});
  EXPECT_EQ(started.exit_code, 20);
}

TEST(ModeDisplay, NoArgumentsOnATerminalIsAWindowStartWhereADisplayIsNamed) {
  // The display is only named here: the mode display ends before anything opens it.
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    int exit_code;
  };
  const Case cases[] = {
      {{{"DISPLAY", ":0"}}, {"WAYLAND_DISPLAY"}, 20},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"DISPLAY"}, 20},
      {{}, {"DISPLAY", "WAYLAND_DISPLAY"}, 21},              // an SSH login, a server
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, 21},  // empty names no display
  };
  for (const Case& c : cases) {
    Launch launch{.env = c.env, .unset = c.unset, .out = Handle::Terminal, .err = Handle::Terminal};
    launch.env["QUORVALEN_MODUS_ZEIGEN"] = "";
    EXPECT_EQ(run_binary(launch).exit_code, c.exit_code) << testing::PrintToString(c.env);
  }
}

TEST(ModeDisplay, OutputToNullIsADeviceAndStaysThere) {
  // /dev/null on standard output is kept (not swapped for the terminal): nothing is written
  // anywhere and the decision shows only in the exit code.
  Started started = run_binary({.env = {{"QUORVALEN_MODUS_ZEIGEN", ""}}, .out = Handle::Null, .err = Handle::File});
  EXPECT_EQ(started.exit_code, 21);
  EXPECT_EQ(started.err, "");
}

}  // namespace
}  // namespace quorvalen::e2e
