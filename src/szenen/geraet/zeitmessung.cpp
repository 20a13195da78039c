/*
 * Times scene GPU work. Two timestamp slots each hold a query set, a buffer to resolve into and a
 * buffer to read back from. The file also provides submission markers waited on through the
 * instance, a timed idle wait, conversion of tick pairs to milliseconds, and a windowed frame
 * counter. read_pass_times waits on a marker, or for idle, before mapping the chosen slot's
 * read-back buffer, so that slot's queries must already have been resolved and copied there.
 */
#include "szenen/geraet/zeitmessung.h"

#include <cstring>

namespace quorvalen {
namespace {

// Eight u64 ticks, giving 64 bytes per buffer.
constexpr uint64_t SLOT_BYTES = TIMESTAMP_QUERIES * 8;

ZeitstempelPlatz make_slot(const SzenenGeraet& geraet, const char* label) {
  const gpu::Device& device = *geraet.device;
  WGPUQuerySetDescriptor descriptor{};
  descriptor.label = gpu::view(label);
  descriptor.type = WGPUQueryType_Timestamp;
  descriptor.count = TIMESTAMP_QUERIES;
  ZeitstempelPlatz slot;
  slot.queries = gpu::QuerySet(wgpu().wgpuDeviceCreateQuerySet(device.get(), &descriptor));
  slot.resolve =
      device.create_buffer("zeitstempel aufloesen", WGPUBufferUsage_QueryResolve | WGPUBufferUsage_CopySrc, SLOT_BYTES);
  slot.readback =
      device.create_buffer("zeitstempel lesen", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, SLOT_BYTES);
  return slot;
}

float seconds_between(SzenenUhr::time_point from, SzenenUhr::time_point to) {
  if (to <= from) return 0.0f;
  return std::chrono::duration<float>(to - from).count();
}

}  // namespace

ZeitstempelStand make_timestamp_state(const SzenenGeraet& geraet) {
  ZeitstempelStand stand;
  stand.slots[0] = make_slot(geraet, "zeitstempel a");
  stand.slots[1] = make_slot(geraet, "zeitstempel b");
  return stand;
}

Abgabe mark_submission(const SzenenGeraet& geraet) {
  WGPUQueueWorkDoneCallbackInfo callback{};
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  // The empty callback only lets the call return a future. WaitAnyOnly means the future completes
  // through the instance's wait.
  callback.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void*, void*) {};
  return Abgabe{wgpu().wgpuQueueOnSubmittedWorkDone(geraet.device->queue(), callback)};
}

bool wait_for_submission(const SzenenGeraet& geraet, Abgabe abgabe) { return geraet.instance->wait(abgabe.future); }

SzenenUhr::duration wait_gpu_timed(const SzenenGeraet& geraet) {
  const SzenenUhr::time_point start = SzenenUhr::now();
  geraet.device->wait_idle();
  const SzenenUhr::time_point end = SzenenUhr::now();
  // A clock that did not advance gives zero rather than a negative duration.
  return end > start ? end - start : SzenenUhr::duration::zero();
}

std::vector<std::optional<double>> pass_times_of_ticks(const std::vector<uint8_t>& bytes, uint32_t n,
                                                       double period_ns) {
  std::vector<std::optional<double>> times(n);
  // The loop also stops when the bytes run out, leaving the later entries empty. For example, 40
  // bytes with n of 3 fill pairs 0 and 1 only.
  for (uint32_t i = 0; i < n && (i + 1) * 16 <= bytes.size(); ++i) {
    uint64_t begin = 0;
    uint64_t end = 0;
    std::memcpy(&begin, bytes.data() + i * 16, 8);
    std::memcpy(&end, bytes.data() + i * 16 + 8, 8);
    // A begin of 0 marks an unwritten query. For example, ticks 1000 and 251000 at period 1 give
    // 250000 ns, which times 1e-6 is 0.25 ms.
    if (begin != 0 && end > begin) times[i] = static_cast<double>(end - begin) * period_ns * 1e-6;
  }
  return times;
}

std::vector<std::optional<double>> read_pass_times(const ZeitstempelStand& stand, const SzenenGeraet& geraet,
                                                   uint32_t n, uint32_t slot, std::optional<Abgabe> abgabe) {
  if (n == 0) return {};
  if (abgabe) wait_for_submission(geraet, *abgabe);
  else geraet.device->wait_idle();
  // slot & 1 maps any slot number to 0 or 1. uint64_t{n} keeps the byte count from overflowing 32
  // bits.
  auto bytes = geraet.device->read_mapped(stand.slots[slot & 1].readback.get(), 0, uint64_t{n} * 16);
  if (!bytes) return std::vector<std::optional<double>>(n);
  return pass_times_of_ticks(*bytes, n, geraet.timestamp_period);
}

void count_fps(BildZaehler& zaehler, SzenenUhr::time_point now) {
  zaehler.window_frames += 1;
  zaehler.total_frames += 1;
  const float elapsed = seconds_between(zaehler.window_start, now);
  // For example, 31 frames in 0.52 s give an fps of about 59.6, and the window then restarts at
  // now.
  if (elapsed >= 0.5f) {
    zaehler.fps = static_cast<float>(zaehler.window_frames) / elapsed;
    zaehler.has_value = 1;
    zaehler.window_frames = 0;
    zaehler.window_start = now;
  }
}

float rate_since(const BildZaehler& zaehler, SzenenUhr::time_point now) {
  const float s = seconds_between(zaehler.total_start, now);
  return s <= 0.0f ? 0.0f : static_cast<float>(zaehler.total_frames) / s;
}

}  // namespace quorvalen
