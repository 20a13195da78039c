// The measuring process's side of the crash guard: starting the guard, the one-way pipe
// (one compact JSON object per line, written under one lock and given up for good on the
// first failed write), the message senders, and the fatal-error hook and crash signal
// handlers that tell the guard why the process is ending.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "plattform/fatal.h"
#include "run_record/run.h"
#include "telemetry/telemetry_sample.h"

namespace quorvalen {

// The running guard. Dropping it without end_guard closes the pipe without "ende"; the
// guard then treats the run as ended without its closing message.
class WaechterLeitung {
 public:
  explicit WaechterLeitung(pid_t pid) : pid_(pid) {}
  WaechterLeitung(WaechterLeitung&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  WaechterLeitung& operator=(WaechterLeitung&&) = delete;
  WaechterLeitung(const WaechterLeitung&) = delete;
  ~WaechterLeitung();
  pid_t pid() const { return pid_; }

 private:
  friend void end_guard(WaechterLeitung leitung);
  pid_t pid_;
};

// Starts "<this program> --waechter <pid> <reports folder>" with the pipe on its standard
// input, installs the fatal-error hook and the crash handlers. Nothing when it cannot start.
std::optional<WaechterLeitung> start_guard();

// Sends {"t":"ende"} and closes the pipe. Neither waits for the guard nor ends it.
void end_guard(WaechterLeitung leitung);

// The same without the WaechterLeitung: for a process that ends from another thread than the
// one that holds it.
void end_guard_pipe();

// Makes fd the guard pipe (closing an earlier one). start_guard uses it; tests hand in a pipe.
void attach_guard_pipe(int fd);
// Closes the pipe without a message.
void close_guard_pipe();
bool guard_pipe_present();

void send_guard_message(const JsonValue& message);
void send_log_line(double seconds, const std::string& cleaned_text);
void send_measuring_on();
void send_measuring_off();
void send_system_info(const SystemKurz& system, const Hardware& hardware);
void send_result_values(const std::vector<CoreResult>& results);
void send_telemetry_snapshot(TelemetryStore& store);

// The "panic" message for a fatal error.
JsonValue panic_message(const FatalInfo& info);

// Installs the hook that sends "panic" before the previous hook runs.
void install_guard_panic_hook();

// Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that send "exception"
// (async-signal-safe) and then let the signal take its default course.
void install_guard_crash_handlers();

// "0x" and eight upper-case hexadecimal digits.
std::string exception_code_text(std::uint32_t code);

}  // namespace quorvalen
