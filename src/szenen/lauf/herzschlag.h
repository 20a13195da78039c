// The heartbeat beside a long scene step: once a second the share of physics frames done goes
// to the window, every 20 seconds a log line says the step is still working (the crash guard
// reads it, so a long healthy step is told apart from a hang).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "szenen/ergebnis/fortschritt.h"

namespace quorvalen {

// Physics frames the current physics measurement has finished; the heartbeat only reads it.
extern std::atomic<uint64_t> PHYSICS_FRAME;

struct HerzschlagTakt {
  std::chrono::milliseconds tick{1000};
  std::chrono::milliseconds log_every{20000};
};

// The running heartbeat thread "szenen-herzschlag"; stopped at the latest when dropped.
class Herzschlag {
 public:
  // The shares go to the melder; frame_total 0: no shares, only the log lines. A thread that
  // cannot be started leaves the heartbeat silently absent.
  Herzschlag(std::string label, uint64_t frame_total, SzenenMelder& melder, HerzschlagTakt takt = {});
  ~Herzschlag();
  Herzschlag(const Herzschlag&) = delete;
  Herzschlag& operator=(const Herzschlag&) = delete;

  // Wakes the thread at once and joins it.
  void stop();

 private:
  void run(const std::string& label, uint64_t frame_total, SzenenMelder& melder, HerzschlagTakt takt);

  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// The frame budget of a physics step: seconds x 60 rounded half away from zero; 0 for a
// negative or non-finite duration.
uint64_t heartbeat_frame_total(double duration_s);

}  // namespace quorvalen
