#include "fehlerbericht/waechter/run_guard.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "diagnostics/priority_guard.h"
#include "fehlerbericht/guard_pipe.h"
#include "fehlerbericht/waechter/guard_input.h"
#include "fehlerbericht/waechter/guard_reports.h"
#include "fehlerbericht/waechter/hang_clock.h"
#include "plattform/fatal.h"
#include "plattform/interrupt_signals.h"
#include "plattform/priority.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;

void on_hang(const WaechterZustand& state, WatchedProcess& process, const GuardTiming& timing,
             const std::filesystem::path& folder, const ReportSender& sender) {
  Haenger hang{state.last_line, HANG_LIMIT_S, HANG_LIMIT_S};
  file_guard_report(build_guard_report(state, "hang", std::move(hang), std::nullopt), folder, sender);
  process.terminate();
  clean_up_after_exit(&process, timing.after_hang);
}

void on_drain(LineChannel& channel, WatchedProcess* process, const GuardTiming& timing) {
  while (channel.receive_until(Clock::now() + timing.drain_quiet).outcome == LineChannel::Outcome::Text) {
  }
  clean_up_after_exit(process, std::nullopt);
}

// The input ended without "ende": a panic outranks an exception, both outrank the exit code.
void on_input_end(const WaechterZustand& state, WatchedProcess* process, const GuardTiming& timing,
                  const std::filesystem::path& folder, const ReportSender& sender) {
  std::optional<Fehlerbericht> report;
  if (state.last_panic) {
    Fehlerstelle fault{state.last_panic->message, state.last_panic->location, {}, {}, {}};
    report = build_guard_report(state, "panic", std::nullopt, std::move(fault));
  } else if (state.last_exception) {
    Fehlerstelle fault{{}, {}, state.last_exception->code, state.last_exception->module, state.last_exception->offset};
    report = build_guard_report(state, "exception", std::nullopt, std::move(fault));
  } else if (process != nullptr) {
    process->wait_for_end(timing.exit_code_wait);
    // A process that still runs has no exit code and is never reported as crashed; nor is an
    // interrupted one.
    std::optional<std::uint32_t> code = process->exit_code();
    if (code && *code >= FIRST_FAULT_EXIT_CODE && *code != GUARD_KILL_CODE && !is_interrupt_exit_code(*code)) {
      Fehlerstelle fault{{}, {}, exception_code_text(*code), {}, {}};
      report = build_guard_report(state, "exception", std::nullopt, std::move(fault));
    }
  }
  if (report) file_guard_report(std::move(*report), folder, sender);
  clean_up_after_exit(process, timing.after_input_end);
}

}  // namespace

void watch_process(LineChannel& channel, WatchedProcess* process, const GuardTiming& timing,
                   const std::filesystem::path& reports_folder, const ReportSender& sender) {
  WaechterZustand state;
  HangClock clock(timing, GuardClockReading::now());
  // After a gap in the guard's own time the lines written meanwhile are read before anything
  // is judged.
  bool catching_up = false;
  while (true) {
    const Clock::duration limit = state.measuring ? timing.measuring_deadline : timing.idle_deadline;
    const Clock::duration wait =
        catching_up ? Clock::duration::zero()
                    : std::clamp(limit - clock.silent(), Clock::duration::zero(), Clock::duration(timing.tick));
    LineChannel::Received received = channel.receive_until(Clock::now() + wait);
    if (received.outcome == LineChannel::Outcome::Text) {
      // Every line, usable or not, restarts the wait.
      handle_guard_message(state, received.text);
      if (state.ended) return on_drain(channel, process, timing);
      clock.restart(GuardClockReading::now());
      continue;
    }
    if (received.outcome == LineChannel::Outcome::Ended) break;
    if (catching_up) {
      catching_up = false;
      clock.restart(GuardClockReading::now());
      continue;
    }
    const bool stopped = process != nullptr && process->stopped();
    if (clock.advance(GuardClockReading::now(), stopped) == HangClock::Tick::Gap) {
      catching_up = true;
      continue;
    }
    if (clock.silent() < limit) continue;
    if (process == nullptr || !process->still_running()) break;
    if (state.measuring) return on_hang(state, *process, timing, reports_folder, sender);
    clock.restart(GuardClockReading::now());  // a silent process outside the measuring phase is never reported
  }
  on_input_end(state, process, timing, reports_folder, sender);
}

void run_guard(std::uint32_t pid, const std::string& reports_folder) {
  // The high class, as far as the system grants it, before any thread starts: threads inherit it.
  set_process_nice(nice_of_priority_class(PRIORITY_HIGH));
  std::unique_ptr<WatchedProcess> process = open_watched_parent(pid);
  // Shared with the reader, which may still block on standard input when the guard returns.
  auto channel = std::make_shared<LineChannel>();
  try {
    std::thread([channel] { read_guard_input(STDIN_FILENO, *channel); }).detach();
  } catch (const std::system_error& error) {
    fatal_error("Waechter: Lesefaden laesst sich nicht starten: " + std::string(error.what()));
  }
  watch_process(*channel, process.get(), GuardTiming::from_environment(), reports_folder);
  channel->close_receiver();
}

}  // namespace quorvalen
