#include "telemetry/sampler.h"

#include "plattform/thread.h"
#include "telemetry/clock_probe.h"
#include "telemetry/telemetry_summary.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto ROUND = std::chrono::seconds(1);
constexpr auto SLICE = std::chrono::milliseconds(50);
constexpr auto FIRST_ROUND_WAIT = std::chrono::seconds(10);
constexpr auto END_WAIT = std::chrono::seconds(5);

struct SamplerShared {
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<Latch> ready;
  std::shared_ptr<TelemetryStore> store;
  std::shared_ptr<Latch> done;
  std::shared_ptr<std::atomic<bool>> abandoned;
};

std::optional<ProbeTarget> current_probe_target() {
  int64_t word = TELEMETRY_PROBE_CPU.load();
  if (word < 0) return std::nullopt;
  return ProbeTarget{static_cast<uint16_t>(word >> 32), static_cast<uint32_t>(word & 0xFFFFFFFF)};
}

TelemetrySample read_cpu_sample(const SamplerSources& sources, const std::optional<CpuTemperatureSensor>& sensor) {
  std::optional<ProbeTarget> target = current_probe_target();
  TelemetrySample sample;
  sample.clock_measured_mhz = probe_clock_on_cpu(target);
  std::optional<uint32_t> cpu;
  if (target) cpu = static_cast<uint32_t>(target->group) * 64 + target->number;
  auto os = read_cpu_mhz_cpufreq(cpu, sources.cpu_root);
  if (os && os->current_mhz > 0) sample.clock_mhz = os->current_mhz;
  sample.source = cpu_sample_source(os, sample.clock_measured_mhz.has_value());
  if (sensor) sample.temp_c = read_cpu_temperature(*sensor);
  return sample;
}

// Sleeps in short slices until the next round is due; false when a stop was requested.
bool pace_until_next_round(Clock::time_point round_start, const std::atomic<bool>& stop) {
  for (;;) {
    auto elapsed = Clock::now() - round_start;
    if (elapsed >= ROUND) return !stop.load();
    if (stop.load()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(ROUND - elapsed, SLICE));
  }
}

void run_telemetry_sampler(SamplerShared shared, const SamplerSources& sources) {
  GpuVendorLibs libs = open_gpu_vendor_libs(sources.vendors);
  std::optional<CpuTemperatureSensor> cpu_sensor = find_cpu_temperature_sensor(sources.hwmon_root);
  bool first = true;
  for (;;) {
    auto round_start = Clock::now();
    TelemetrySample cpu = read_cpu_sample(sources, cpu_sensor);
    append_round(*shared.store, std::move(cpu), read_gpu_vendor_libs(libs));
    if (first) shared.ready->set();
    first = false;
    if (shared.stop->load()) break;
    if (!pace_until_next_round(round_start, *shared.stop)) break;
  }
  // A caller that gave up on this thread may already be ending the process: leave the
  // vendor library mapped and untouched then.
  close_gpu_vendor_libs(libs, shared.abandoned->load());
  std::shared_ptr<Latch> done = shared.done;
  shared = {};
  done->set();
}

// Asks the sampler to stop and joins it when it confirms in time; otherwise leaves it to
// finish on its own. True when joined.
bool end_sampler(TelemetryHandle& handle) {
  if (!handle.thread || !handle.thread->joinable()) return false;
  handle.stop->store(true);
  if (handle.done->wait(END_WAIT)) {
    handle.thread->join();
    return true;
  }
  // Detached, it finishes on its own whenever the stuck call returns: the thread holds
  // everything it touches, and no thread object is left to end with the process.
  handle.abandoned->store(true);
  handle.thread->detach();
  return false;
}

}  // namespace

TelemetryHandle& TelemetryHandle::operator=(TelemetryHandle&& other) noexcept {
  if (this != &other) {
    end_sampler(*this);
    stop = std::move(other.stop);
    done = std::move(other.done);
    store = std::move(other.store);
    thread = std::move(other.thread);
    abandoned = std::move(other.abandoned);
  }
  return *this;
}

TelemetryHandle::~TelemetryHandle() { end_sampler(*this); }

void Latch::set() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    set_ = true;
  }
  changed_.notify_all();
}

bool Latch::wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, timeout, [this] { return set_; });
}

std::optional<std::string> cpu_sample_source(std::optional<CpuFreqReading> os, bool measured) {
  if (os && os->current_mhz > 0) {
    std::string label = os->current_mhz == os->max_mhz ? "nominal" : "ntpower";
    return measured ? label + "+probe" : label;
  }
  if (measured) return std::string("probe");
  return std::nullopt;
}

TelemetryHandle start_telemetry(const SamplerSources& sources) {
  TELEMETRY_PROBE_CPU.store(-1);
  TelemetryHandle handle;
  handle.stop = std::make_shared<std::atomic<bool>>(false);
  handle.done = std::make_shared<Latch>();
  handle.store = std::make_shared<TelemetryStore>();
  handle.abandoned = std::make_shared<std::atomic<bool>>(false);
  auto ready = std::make_shared<Latch>();
  SamplerShared shared{handle.stop, ready, handle.store, handle.done, handle.abandoned};
  try {
    handle.thread = start_thread("quorvalen-telemetrie", [shared, sources] { run_telemetry_sampler(shared, sources); });
  } catch (const std::system_error&) {
    return handle;  // no thread: the summary will be empty and incomplete
  }
  ready->wait(FIRST_ROUND_WAIT);
  return handle;
}

Telemetry stop_telemetry(TelemetryHandle handle) {
  bool joined = end_sampler(handle);
  std::lock_guard<std::mutex> guard(handle.store->lock);
  return summarize_telemetry(handle.store->cpu, handle.store->gpu, joined);
}

}  // namespace quorvalen
