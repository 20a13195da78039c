// The physics threads of the shown physics scenes: while the window replays a scene, its
// physics runs again on a thread of its own, 60 frames per second of scene time, ahead of the
// display, and publishes the frames the display will need into a bounded queue. The scene
// holds the other end: it says which frame the display has reached, reads how far the physics
// has got and how fast it runs, and takes frames out of the queue.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "szenen/physik/fluessig.h"
#include "szenen/physik/kies.h"
#include "szenen/physik/vektor.h"

namespace quorvalen {

// Frames and queue bounds the scenes start their threads with. The fluid's queue is bounded
// like the gravel's: 360 frames of 800,000 droplets would take gigabytes on a slow display.
inline constexpr uint64_t GRAVEL_SHOWN_FRAMES = 390;
inline constexpr uint64_t GRAVEL_QUEUE_LIMIT = 24;
inline constexpr uint64_t FLUID_SHOWN_FRAMES = 360;
inline constexpr uint64_t FLUID_QUEUE_LIMIT = 24;

// One stone as the gravel shader reads it.
struct Korn {
  Vec4 position;  // x, y, z, radius
  Vec4 rotation;  // quaternion
};
static_assert(sizeof(Korn) == 32);

template <class Entry>
struct PhysikBild {
  uint64_t frame = 0;
  std::vector<Entry> data;
};

// The words a physics thread and its scene share. The scene alone writes stop, hold and the
// wanted frame; the thread alone writes frames done, seconds per frame and the queue's tail.
template <class Entry>
struct PhysikVerbindung {
  PhysikVerbindung(uint64_t frame_count, uint64_t queue_limit, uint64_t worker_count)
      : frames(frame_count), limit(std::max<uint64_t>(queue_limit, 2)), workers(worker_count) {
    // Never more frames exist than the queue, the display's two and the one being filled.
    spent.reserve(limit + 3);
  }

  const uint64_t frames;   // F
  const uint64_t limit;    // Q, at least 2
  const uint64_t workers;  // 0: the full worker plan's length
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> hold{0};
  std::atomic<float> seconds_per_frame{0.0f};
  std::atomic<uint64_t> wanted{0};
  std::atomic<uint64_t> done{0};
  std::atomic<bool> finished{false};
  std::mutex lock;
  std::deque<PhysikBild<Entry>> queue;  // under `lock`, oldest first
  // Under `lock`: the data of frames the display is done with, for the thread to fill again,
  // so that the display never frees a frame and the thread rarely allocates one.
  std::vector<std::vector<Entry>> spent;
  // Bumped, with all waiters woken, on every push, every take and every change of the
  // wanted frame.
  std::atomic<uint32_t> wake{0};

  void wake_all() {
    wake.fetch_add(1);
    wake.notify_all();
  }
};

using KiesBild = PhysikBild<Korn>;
using KiesVerbindung = PhysikVerbindung<Korn>;
using FluessigBild = PhysikBild<uint64_t>;
using FluessigVerbindung = PhysikVerbindung<uint64_t>;

// The display has reached scene time t: wanted frame = min(floor(max(60 t, 0)), F − 1).
template <class Entry>
void advance_physics_to(PhysikVerbindung<Entry>& link, float t) {
  const float frame = std::floor(std::max(60.0f * t, 0.0f));
  link.wanted.store(std::min<uint64_t>(saturating_u64(frame), link.frames - 1));
  link.wake_all();
}

// Scene seconds the physics has ready: −∞ before two frames, +∞ after all F.
template <class Entry>
float physics_time_ready(const PhysikVerbindung<Entry>& link) {
  const uint64_t d = link.done.load();
  if (d >= link.frames) return std::numeric_limits<float>::infinity();
  if (d < 2) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d - 2) / 60.0f;
}

// Physics frames per second of wall time, once a frame is timed.
template <class Entry>
std::optional<float> physics_rate(const PhysikVerbindung<Entry>& link) {
  const float s = link.seconds_per_frame.load();
  if (s > 0.0f) return 1.0f / s;
  return std::nullopt;
}

// Takes published frames up to the wanted frame: the newest of them becomes `current`, the
// frame right after the wanted one is kept as `held` (when none is held yet); frames further
// ahead stay queued.
template <class Entry>
void take_published_frames(PhysikVerbindung<Entry>& link, std::optional<PhysikBild<Entry>>& current,
                           std::optional<PhysikBild<Entry>>& held) {
  const uint64_t target = link.wanted.load();
  {
    std::lock_guard guard(link.lock);
    const auto replace_current = [&](PhysikBild<Entry>& newer) {
      if (current) link.spent.push_back(std::move(current->data));
      current = std::move(newer);
    };
    if (held && held->frame <= target) {
      replace_current(*held);
      held.reset();
    }
    while (!link.queue.empty()) {
      PhysikBild<Entry>& front = link.queue.front();
      if (front.frame <= target) {
        replace_current(front);
      } else if (front.frame == target + 1 && !held) {
        held = std::move(front);
      } else {
        break;
      }
      link.queue.pop_front();
    }
  }
  link.wake_all();
}

// The thread bodies: own their solver state and an unpinned pool, run until all F frames are
// done or the scene (or the program's Stop) stops them, then drop both.
void run_gravel_thread(Kies state, KiesVerbindung& link);
void run_fluid_thread(Fluessigkeit state, FluessigVerbindung& link);

// The stones as the display draws them, written over `data` (its earlier contents do not matter).
void gravel_frame_data(const Kies& state, std::vector<Korn>& data);
std::vector<Korn> gravel_frame_data(const Kies& state);
// The born droplets packed 8 bytes each, in the cube of 32 m around the podium; 0 outside it.
void pack_fluid_positions(const Fluessigkeit& state, std::vector<uint64_t>& packed);
std::vector<uint64_t> pack_fluid_positions(const Fluessigkeit& state);

}  // namespace quorvalen
