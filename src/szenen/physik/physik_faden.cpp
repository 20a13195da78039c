/*
 * Runs a scene's physics on its own thread and feeds the display through the shared link. Gravel
 * gets a warm-up; then frame 0 is published at once, and run_frames steps each later frame, keeps
 * a running time per frame and publishes only frames the display can still use. publish blocks
 * while the queue is full and the frame is well ahead of the wanted one, and keeps evicted data in
 * `spent`, which spent_or_new hands back for filling. Gravel frames carry stones; fluid frames
 * carry each droplet packed into one 64-bit word.
 */
#include "szenen/physik/physik_faden.h"

#include <time.h>

#include <chrono>

#include "bench/stop_flag.h"
#include "szenen/physik/plan.h"

namespace quorvalen {
namespace {

template <class Entry>
bool stopping(const PhysikVerbindung<Entry>& link) {
  // The scene's own stop and the program-wide stop request both end the loops and release
  // publish's wait.
  return link.stop.load() || STOP_REQUESTED.load();
}

void sleep_two_ms() {
  timespec wait{0, 2'000'000};
  // clock_nanosleep returns nonzero when interrupted and writes the time still left into `wait`,
  // so the loop sleeps only the remainder rather than the full 2 ms again.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) != 0) {
  }
}

template <class Entry>
std::unique_ptr<Arbeiter> display_pool(const PhysikVerbindung<Entry>& link) {
  // A link worker count of 0 takes the machine's full worker-plan length; the empty plan below
  // starts an unpinned pool.
  const uint64_t workers = link.workers != 0 ? link.workers : plan_pool_workers().size();
  return start_pool(workers, {});
}

template <class Entry>
void publish(PhysikVerbindung<Entry>& link, PhysikBild<Entry> frame) {
  const uint64_t i = frame.frame;
  std::unique_lock guard(link.lock);
  for (;;) {
    const uint32_t seen = link.wake.load();  // before the test, so no wake is missed
    // Waits only while all three hold: the queue is at its limit, nothing stops, and frame i is
    // more than one past the wanted frame. Example: wanted 5 and a full queue, i = 7 waits, i = 6
    // goes on and evicts.
    if (!(link.queue.size() >= link.limit && !stopping(link) && link.wanted.load() + 1 < i)) break;
    guard.unlock();
    link.wake.wait(seen);
    guard.lock();
  }
  // When the display waits for this frame (or is stopping) the queue may be full of frames it
  // has passed; the oldest go so the queue keeps its bound.
  while (link.queue.size() >= link.limit) {
    link.spent.push_back(std::move(link.queue.front().data));
    link.queue.pop_front();
  }
  link.queue.push_back(std::move(frame));
  // done counts frames through i, which physics_time_ready turns into ready scene time.
  link.done.store(i + 1);
  guard.unlock();
  link.wake_all();
}

// A frame's data to fill: one the display is done with when there is one.
template <class Entry>
std::vector<Entry> spent_or_new(PhysikVerbindung<Entry>& link) {
  std::lock_guard guard(link.lock);
  // An empty vector is enough, since the fill functions resize their output.
  if (link.spent.empty()) return {};
  std::vector<Entry> data = std::move(link.spent.back());
  link.spent.pop_back();
  return data;
}

// Frames 1..F−1 after frame 0: hold, compute, time, publish what the display still needs.
template <class Entry, class Step, class Fill>
void run_frames(PhysikVerbindung<Entry>& link, Step step, Fill fill) {
  for (uint64_t i = 1; i < link.frames && !stopping(link); ++i) {
    while (link.hold.load() != 0 && !stopping(link)) sleep_two_ms();
    if (stopping(link)) break;
    const auto start = std::chrono::steady_clock::now();
    step(i);
    const float took = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    const float before = link.seconds_per_frame.load();
    // Exponential average with weight 0.1, seeded by the first sample: before 0.010 s and took
    // 0.020 s give 0.011 s.
    const float average = before > 0.0f ? before + 0.1f * (took - before) : took;
    // The floor keeps the value positive, so later averages and physics_rate treat it as timed.
    link.seconds_per_frame.store(std::max(average, 1e-6f));
    // Frames more than one behind the wanted frame are stepped but not published, while done still
    // advances. Example: wanted 10, frame 8 is skipped and frame 9 is published.
    if (i + 1 < link.wanted.load()) {
      link.done.store(i + 1);
      continue;
    }
    std::vector<Entry> data = spent_or_new(link);
    fill(data);
    publish(link, PhysikBild<Entry>{i, std::move(data)});
  }
  // Set both on a normal end and on stop, once the loop has been left.
  link.finished.store(true);
  link.wake_all();
}

}  // namespace

void gravel_frame_data(const Kies& state, std::vector<Korn>& data) {
  // Pairs positions and rotations by index, for as many stones as the shorter list holds.
  const size_t n = std::min(state.positions.size(), state.rotations.size());
  data.resize(n);
  for (size_t i = 0; i < n; ++i) data[i] = {state.positions[i], state.rotations[i]};
}

std::vector<Korn> gravel_frame_data(const Kies& state) {
  std::vector<Korn> data;
  gravel_frame_data(state, data);
  return data;
}

void pack_fluid_positions(const Fluessigkeit& state, std::vector<uint64_t>& packed) {
  // The cube spans 32 m each way from x = podium.x − 16, y = −0.5 and z = podium.z − 26.
  const float x0 = state.podium.x - 16.0f;
  const float z0 = state.podium.z - 26.0f;
  packed.resize(state.alive);
  for (uint64_t i = 0; i < state.alive; ++i) {
    const Tropfen& t = state.droplets[i];
    const float u = (t.x - x0) / 32.0f;
    const float v = (t.y + 0.5f) / 32.0f;
    const float w = (t.z - z0) / 32.0f;
    // Written as a negation so that a NaN coordinate, which fails every comparison, also packs as
    // 0.
    if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f && w >= 0.0f && w < 1.0f)) {
      packed[i] = 0;
      continue;
    }
    const uint64_t qx = saturating_u32(u * 65535.0f + 0.5f);
    const uint64_t qy = saturating_u32(v * 65535.0f + 0.5f);
    const uint64_t qz = saturating_u32(w * 65535.0f + 0.5f);
    // Density 0..8 maps to 0..65534; the +1 below makes the top field 1..65535, so a droplet
    // inside the cube never packs to 0. Example: density 4 gives 32767, stored as 32768.
    const uint64_t qd = saturating_u32(clamp_f(t.density / 8.0f, 0.0f, 1.0f) * 65534.0f);
    // Bits 0–15 hold x, 16–31 y, 32–47 z and 48–63 density plus one.
    packed[i] = (qx | qy << 16) | (qz | (qd + 1) << 16) << 32;
  }
}

std::vector<uint64_t> pack_fluid_positions(const Fluessigkeit& state) {
  std::vector<uint64_t> packed;
  pack_fluid_positions(state, packed);
  return packed;
}

void run_gravel_thread(Kies state, KiesVerbindung& link) {
  std::unique_ptr<Arbeiter> pool = display_pool(link);
  // Warm-up steps at negative frame numbers and ends early on stop; frame i later steps as i − 1,
  // so shown frame 1 is step 0.
  for (int64_t j = -static_cast<int64_t>(GRAVEL_WARMUP_FRAMES); j < 0 && !stopping(link); ++j) {
    step_gravel_frame(state, *pool, j, false);
  }
  reset_gravel_roll(state);
  publish(link, KiesBild{0, gravel_frame_data(state)});
  run_frames(
      link, [&](uint64_t i) { step_gravel_frame(state, *pool, static_cast<int64_t>(i) - 1, true); },
      [&](std::vector<Korn>& data) { gravel_frame_data(state, data); });
}

void run_fluid_thread(Fluessigkeit state, FluessigVerbindung& link) {
  std::unique_ptr<Arbeiter> pool = display_pool(link);
  // The fluid has no warm-up: its starting state is published as frame 0.
  publish(link, FluessigBild{0, pack_fluid_positions(state)});
  run_frames(
      link, [&](uint64_t) { step_fluid(state, *pool); },
      [&](std::vector<uint64_t>& data) { pack_fluid_positions(state, data); });
}

}  // namespace quorvalen
