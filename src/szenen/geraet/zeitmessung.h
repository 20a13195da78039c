// GPU timing of the scene frames: the two timestamp slots a measurement writes in turn, the
// read-back of their pass times, the timed wait for the device, submission markers and the
// frame-rate counter shown in the window.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "plattform/webgpu/gpu.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {

using SzenenUhr = std::chrono::steady_clock;

// Queries per slot: begin and end of up to three measured passes and the stage's control pair.
inline constexpr uint32_t TIMESTAMP_QUERIES = 8;

struct ZeitstempelPlatz {
  gpu::QuerySet queries;  // "zeitstempel a" / "zeitstempel b"
  gpu::Buffer resolve;    // "zeitstempel aufloesen": query-resolve, copy source
  gpu::Buffer readback;   // "zeitstempel lesen": map-read, copy destination
};

// The slots of one measurement and the slot the current frame writes.
struct ZeitstempelStand {
  std::array<ZeitstempelPlatz, 2> slots;
  uint32_t current = 0;
};

// Slot A, then slot B (query set, resolve buffer, read-back buffer each).
ZeitstempelStand make_timestamp_state(const SzenenGeraet& geraet);

// A point in the device's queue: reached when all work submitted before it has finished.
struct Abgabe {
  WGPUFuture future{};
};
Abgabe mark_submission(const SzenenGeraet& geraet);
// False when the device did not get there in time (a lost device shows in its error record).
bool wait_for_submission(const SzenenGeraet& geraet, Abgabe abgabe);

// Waits until the device is idle; the time the wait took.
SzenenUhr::duration wait_gpu_timed(const SzenenGeraet& geraet);

// Milliseconds of the first n query pairs of a slot after `abgabe` (or the device idle): for
// each pair (end - begin) x period x 1e-6 when begin is not 0 and end > begin, else none. A
// failed mapping gives n entries without value.
std::vector<std::optional<double>> read_pass_times(const ZeitstempelStand& stand, const SzenenGeraet& geraet,
                                                   uint32_t n, uint32_t slot, std::optional<Abgabe> abgabe);

// The pass times of read-back bytes (two little-endian u64 ticks per pass).
std::vector<std::optional<double>> pass_times_of_ticks(const std::vector<uint8_t>& bytes, uint32_t n, double period_ns);

// Frame rate of the pictures a scene shows.
struct BildZaehler {
  uint32_t has_value = 0;
  float fps = 0;
  SzenenUhr::time_point window_start;
  SzenenUhr::time_point total_start;
  uint64_t total_frames = 0;
  uint32_t window_frames = 0;

  explicit BildZaehler(SzenenUhr::time_point start = SzenenUhr::now()) : window_start(start), total_start(start) {}
};

// Counts one frame; after 0.5 s or more the window's rate becomes fps and a new window begins.
void count_fps(BildZaehler& zaehler, SzenenUhr::time_point now = SzenenUhr::now());

// Frames since the total start per second; 0 when no time has passed.
float rate_since(const BildZaehler& zaehler, SzenenUhr::time_point now = SzenenUhr::now());

}  // namespace quorvalen
