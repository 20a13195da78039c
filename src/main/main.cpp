#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "main/entry.h"
#include "plattform/fatal.h"
#include "plattform/folders.h"

int main(int argc, char** argv) {
  // A vanished reader (a closed pipe, the guard) must give a write error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  quorvalen::drop_relative_base_folders();
  // Arguments are passed on byte for byte; texts that reach a record are made valid UTF-8 there.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return quorvalen::run_program(arguments);
  } catch (const quorvalen::FatalUnwind&) {
    return quorvalen::FATAL_EXIT_CODE;
  } catch (const std::exception& e) {
    // An escaped exception is a fatal error too: the hooks report it (console, guard).
    try {
      quorvalen::fatal_error(std::string(e.what()));
    } catch (const quorvalen::FatalUnwind&) {
    }
    return quorvalen::FATAL_EXIT_CODE;
  }
}
