// A measuring process in miniature for the guard tests: it starts the real guard (a copy of
// itself with --waechter), logs a few lines and then ends as its argument says. It writes
// the guard's process id into "$LOCALAPPDATA/guard.pid".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fehlerbericht/guard_pipe.h"
#include "fehlerbericht/hergang.h"
#include "fehlerbericht/waechter/run_guard.h"
#include "plattform/fatal.h"
#include "util/log_line.h"

namespace {

// The null read must reach the crash handler as SIGSEGV, also where null checks are compiled in.
[[gnu::noinline, gnu::no_sanitize("null")]] int read_through(volatile int* pointer) { return *pointer; }

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalen;
  if (argc >= 4 && std::strcmp(argv[1], "--waechter") == 0) {
    run_guard(static_cast<std::uint32_t>(std::stoul(argv[2])), argv[3]);
    return 0;
  }
  if (argc < 2) return 2;
  signal(SIGPIPE, SIG_IGN);
  const std::string how = argv[1];
  auto guard = start_guard();
  if (!guard) return 3;
  if (FILE* file = std::fopen((std::string(std::getenv("LOCALAPPDATA")) + "/guard.pid").c_str(), "w")) {
    std::fprintf(file, "%d\n", static_cast<int>(guard->pid()));
    std::fclose(file);
  }
  reset_log_ring();
  send_measuring_on();
  record_log_line("CPU-Kern cpu_int_scalar_1t");
  record_log_line("GPU-Kern gpu_fp32 startet");

  if (how == "crash") {
    volatile int* nowhere = nullptr;
    return read_through(nowhere);
  }
  if (how == "abort") std::abort();
  if (how == "interrupt") {
    signal(SIGINT, SIG_DFL);  // a test started in the background inherits it ignored
    raise(SIGINT);
  }
  if (how == "panic") {
    try {
      fatal_error(std::string("Speicher erschoepft"));
    } catch (const FatalUnwind&) {
      return 101;
    }
  }
  if (how == "hang") {
    while (true) pause();
  }
  send_measuring_off();
  end_guard(std::move(*guard));
  return 0;
}
