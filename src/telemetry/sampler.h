// The sensor sampler: a thread that reads the processor and the graphics cards once per second
// while a run measures, and the summary it leaves when stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "run_record/telemetry.h"
#include "telemetry/linux/cpu_temperature.h"
#include "telemetry/linux/cpufreq.h"
#include "telemetry/telemetry_sample.h"
#include "telemetry/vendor_libs.h"

namespace quorvalen {

// A one-shot signal.
class Latch {
 public:
  void set();
  // True when set within the timeout.
  bool wait(std::chrono::milliseconds timeout);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool set_ = false;
};

struct SamplerSources {
  VendorSources vendors;
  std::string cpu_root = CPU_SYSFS_ROOT;
  std::string hwmon_root = HWMON_SYSFS_ROOT;
};

struct TelemetryHandle {
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<Latch> done;
  std::shared_ptr<TelemetryStore> store;  // also what the crash guard's snapshot reads
  std::optional<std::thread> thread;      // absent when the thread could not be started
  std::shared_ptr<std::atomic<bool>> abandoned;

  TelemetryHandle() = default;
  TelemetryHandle(TelemetryHandle&&) = default;
  TelemetryHandle& operator=(TelemetryHandle&& other) noexcept;
  // A handle dropped without stop_telemetry (a flow that ended early) still ends its sampler.
  ~TelemetryHandle();
};

// Starts the thread "quorvalen-telemetrie" and waits up to 10 s for its first round.
TelemetryHandle start_telemetry(const SamplerSources& sources = {});

// Stops the sampler, waiting up to 5 s for its end, and summarises the samples. A sampler
// that does not end in time is left to finish on its own (it then unloads nothing), and the
// summary is marked incomplete.
Telemetry stop_telemetry(TelemetryHandle handle);

// Label of a processor sample: "ntpower"/"nominal" by the OS clock, "+probe" with a measured
// clock, "probe" with that alone.
std::optional<std::string> cpu_sample_source(std::optional<CpuFreqReading> os, bool measured);

}  // namespace quorvalen
