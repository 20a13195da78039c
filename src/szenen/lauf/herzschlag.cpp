/*
 * Runs the heartbeat thread beside a physics step. The constructor starts the thread. run waits
 * one tick on the condition variable unless stopped, then releases the lock, reads PHYSICS_FRAME
 * to send the share of frames done, and writes a log line each time the elapsed time passes the
 * next mark. stop sets the flag under the lock, wakes the thread and joins it.
 */
#include "szenen/lauf/herzschlag.h"

#include <cmath>
#include <system_error>

#include "plattform/thread.h"
#include "util/log_line.h"
#include "util/text_format.h"

namespace quorvalen {

std::atomic<uint64_t> PHYSICS_FRAME{0};

Herzschlag::Herzschlag(std::string label, uint64_t frame_total, SzenenMelder& melder, HerzschlagTakt takt) {
  try {
    // label is moved into the lambda, and melder is captured by reference, so the melder must
    // outlive the heartbeat.
    thread_ = start_thread("szenen-herzschlag", [this, label = std::move(label), frame_total, &melder, takt] {
      run(label, frame_total, melder, takt);
    });
  } catch (const std::system_error&) {
    // no heartbeat: the step goes on without it
  }
}

Herzschlag::~Herzschlag() { stop(); }

void Herzschlag::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Herzschlag::run(const std::string& label, uint64_t frame_total, SzenenMelder& melder, HerzschlagTakt takt) {
  const auto start = std::chrono::steady_clock::now();
  auto next_log = takt.log_every;
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    // The predicate ends the wait at once on a stop and ignores spurious wakeups.
    wake_.wait_for(guard, takt.tick, [this] { return stop_; });
    if (stop_) break;
    // The lock is dropped while sending and logging, so stop() never waits behind this work.
    guard.unlock();
    const uint64_t frame = PHYSICS_FRAME.load();
    if (frame_total != 0)
      melder.send_scene_share(static_cast<float>(static_cast<double>(frame) / static_cast<double>(frame_total)));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed >= next_log) {
      record_log_line(label + ": still working, " + fixed_decimals(std::chrono::duration<double>(elapsed).count(), 0) +
                      " s, frame " + std::to_string(frame));
      // The marks advance by a fixed step, for example 20 s, 40 s, 60 s, so a slow tick does not
      // shift later lines.
      next_log += takt.log_every;
    }
    guard.lock();
  }
}

uint64_t heartbeat_frame_total(double duration_s) {
  const double frames = std::round(duration_s * 60.0);
  // The negated comparison also maps NaN to 0. Example: 2.5 s gives 150 frames.
  if (!(frames > 0)) return 0;
  // The literal rounds to 2^64 as a double, so any count that would not fit in uint64_t becomes
  // UINT64_MAX.
  if (frames >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(frames);
}

}  // namespace quorvalen
