/*
 * Checks the hand-off between the physics worker threads and the display. The link objects carry
 * counters (done, wanted, wake), a frame queue guarded by a lock, a list of spent buffers handed
 * back for reuse, and hold and stop flags. The display asks for a time with advance_physics_to,
 * reads progress with physics_time_ready and physics_rate, and takes frames with
 * take_published_frames. That call keeps one current frame and at most one held next frame. The
 * thread tests start run_gravel_thread or run_fluid_thread on a moved-in state and poll with
 * eventually, since the worker runs on its own schedule.
 */
#include "szenen/physik/physik_faden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "bench/stop_flag.h"
#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

// Waits until the condition holds (at most 60 s under a loaded machine).
template <class Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  // Polls every millisecond; returns false once the deadline passes with the condition still
  // unmet.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PhysicsLink, SceneSideWords) {
  FluessigVerbindung link(360, 24, 1);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    uint64_t done;
    float ready;
  } cases[] = {{0, -inf}, {1, -inf}, {2, 0.0f}, {62, 1.0f}, {359, 357.0f / 60.0f}, {360, inf}};
  for (const Case& c : cases) {
    link.done = c.done;
    EXPECT_EQ(physics_time_ready(link), c.ready) << c.done;
  }
  struct Wanted {
    float t;
    uint64_t frame;
  } wanted[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 30}, {5.99f, 359}, {1000.0f, 359}, {NAN, 0}};
  for (const Wanted& w : wanted) {
    const uint32_t before = link.wake.load();
    advance_physics_to(link, w.t);
    EXPECT_EQ(link.wanted.load(), w.frame) << w.t;
    // Every request bumps the wake counter by exactly one, even when the wanted frame does not
    // change.
    EXPECT_EQ(link.wake.load(), before + 1);
  }
  // No rate until the thread has measured a frame time; 0.004 s per frame then gives 250 frames
  // per second.
  EXPECT_FALSE(physics_rate(link).has_value());
  link.seconds_per_frame = 0.004f;
  EXPECT_FLOAT_EQ(*physics_rate(link), 250.0f);
}

TEST(PhysicsLink, TakingFramesKeepsTheNextOneAndLeavesLaterOnes) {
  KiesVerbindung link(390, 24, 1);
  for (uint64_t f : {3, 4, 5, 7}) link.queue.push_back({f, {}});
  std::optional<KiesBild> current, held;
  link.wanted = 4;
  // With frame 4 wanted: 3 is passed over, 4 becomes current, and 5 is held as the next frame.
  take_published_frames(link, current, held);
  EXPECT_EQ(current->frame, 4u);
  EXPECT_EQ(held->frame, 5u);
  ASSERT_EQ(link.queue.size(), 1u);  // 7 is two ahead: it waits
  link.wanted = 6;                   // the held frame becomes current, 7 is now the next one
  take_published_frames(link, current, held);
  EXPECT_EQ(current->frame, 5u);
  EXPECT_EQ(held->frame, 7u);
  EXPECT_TRUE(link.queue.empty());
  link.wanted = 7;
  take_published_frames(link, current, held);
  EXPECT_EQ(current->frame, 7u);
  EXPECT_FALSE(held.has_value());
}

// Buffers are compared by address, so a passed-over or replaced frame must hand back its own
// storage rather than a copy.
TEST(PhysicsLink, TheDisplayHandsEveryFrameItIsDoneWithBackToTheThread) {
  KiesVerbindung link(390, 24, 1);
  std::vector<const Korn*> buffers;
  for (uint64_t f : {3, 4, 5, 6}) {
    link.queue.push_back({f, std::vector<Korn>(f)});
    buffers.push_back(link.queue.back().data.data());
  }
  std::optional<KiesBild> current, held;
  link.wanted = 4;  // 3 is passed over for 4, 5 is held
  take_published_frames(link, current, held);
  ASSERT_EQ(link.spent.size(), 1u);
  EXPECT_EQ(link.spent[0].data(), buffers[0]);
  link.wanted = 6;  // the held 5 becomes current, then 6 replaces it
  take_published_frames(link, current, held);
  ASSERT_EQ(link.spent.size(), 3u);
  EXPECT_EQ(link.spent[1].data(), buffers[1]);
  EXPECT_EQ(link.spent[2].data(), buffers[2]);
  EXPECT_EQ(current->data.data(), buffers[3]);
  EXPECT_FALSE(held.has_value());
}

TEST(PackFluid, EntriesInTheCubeAroundThePodium) {
  Fluessigkeit f = fixture::fluid(0.0005f);
  const Vec3 p = fixture::podium();
  struct Case {
    Vec3 position;
    float density;
    uint64_t packed;
  } cases[] = {
      {{p.x - 16, -0.5f, p.z - 26}, 0.0f, uint64_t{1} << 48},  // the cube's corner, density 0 drawn
      {{p.x, 15.5f, p.z - 10}, 4.0f, (32768ull | 32768ull << 16) | (32768ull | 32768ull << 16) << 32},
      {{p.x, 1, p.z}, 80.0f, 0xFFFFull << 48 | 53247ull << 32 | 3072ull << 16 | 32768},  // density capped
      {{p.x, 31.5f, p.z}, 1.0f, 0},                                                      // at the top face: outside
      {{p.x - 16.001f, 1, p.z}, 1.0f, 0},                                                // left of the cube
      {{NAN, 1, p.z}, 1.0f, 0},
  };
  f.alive = std::size(cases);
  for (size_t i = 0; i < std::size(cases); ++i) {
    f.droplets[i].x = cases[i].position.x;
    f.droplets[i].y = cases[i].position.y;
    f.droplets[i].z = cases[i].position.z;
    f.droplets[i].density = cases[i].density;
  }
  const std::vector<uint64_t> packed = pack_fluid_positions(f);
  // Entries outside the cube or with NaN stay in place as zero, so the output keeps one entry per
  // live droplet.
  ASSERT_EQ(packed.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(packed[i], cases[i].packed) << i;
}

TEST(GravelThread, PublishesEveryFrameTheDisplayAsksForAsTheStockComputesIt) {
  constexpr uint64_t FRAMES = 12;
  KiesVerbindung link(FRAMES, GRAVEL_QUEUE_LIMIT, 2);
  // The thread owns its moved-in bed, and the display side only touches the link.
  std::thread thread([&, state = fixture::gravel_bed(0.05f)]() mutable { run_gravel_thread(std::move(state), link); });
  std::optional<KiesBild> current, held;
  std::vector<uint64_t> seen;
  for (uint64_t frame = 0; frame < FRAMES; ++frame) {
    advance_physics_to(link, static_cast<float>(frame) / 60.0f);
    ASSERT_TRUE(eventually([&] {
      take_published_frames(link, current, held);
      return current && current->frame == frame;
    }));
    seen.push_back(current->frame);
  }
  thread.join();
  EXPECT_TRUE(link.finished.load());
  EXPECT_EQ(link.done.load(), FRAMES);
  EXPECT_EQ(physics_time_ready(link), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(physics_rate(link).has_value());

  Kies direct = fixture::gravel_bed(0.05f);
  auto pool = start_pool(3, {});
  // The direct run repeats the thread's work: 40 warm-up frames, a roll reset, then measured steps
  // 0 to 10. Published frame 11 is therefore the state after eleven measured steps.
  for (int64_t f = -40; f < 0; ++f) step_gravel_frame(direct, *pool, f, false);
  reset_gravel_roll(direct);
  for (int64_t f = 0; f + 1 < static_cast<int64_t>(FRAMES); ++f) step_gravel_frame(direct, *pool, f, true);
  const std::vector<Korn> expected = gravel_frame_data(direct);
  ASSERT_EQ(current->data.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Exact equality: the thread must run the same steps in the same order as the direct run.
    ASSERT_EQ(current->data[i].position.x, expected[i].position.x) << i;
    ASSERT_EQ(current->data[i].rotation.w, expected[i].rotation.w) << i;
  }
}

TEST(FluidThread, TheQueueStaysWithinItsBound) {
  FluessigVerbindung link(60, 4, 2);
  std::thread thread([&, state = fixture::fluid(0.0005f)]() mutable { run_fluid_thread(std::move(state), link); });
  // Nobody takes frames: frames 0..3 fill the queue and the thread waits.
  ASSERT_TRUE(eventually([&] { return link.done.load() == 4; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(link.done.load(), 4u);
  {
    std::lock_guard guard(link.lock);
    EXPECT_EQ(link.queue.size(), 4u);
    EXPECT_TRUE(link.queue.front().data.empty());  // frame 0: no droplet born yet
  }
  // The display jumps to frame 30: frames it has passed are computed but not published, and
  // the frames it waits for go in even though the queue is full (the oldest make room).
  advance_physics_to(link, 0.5f);
  // The thread computes up to frame 31, one past the wanted frame 30, then stops again.
  ASSERT_TRUE(eventually([&] { return link.done.load() == 32; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(link.done.load(), 32u);
  std::optional<FluessigBild> current, held;
  {
    std::lock_guard guard(link.lock);
    ASSERT_EQ(link.queue.size(), 4u);
    EXPECT_EQ(link.queue.back().frame, 31u);
    EXPECT_EQ(link.queue[link.queue.size() - 2].frame, 30u);
  }
  take_published_frames(link, current, held);
  EXPECT_EQ(current->frame, 30u);
  EXPECT_EQ(held->frame, 31u);
  EXPECT_GT(current->data.size(), 0u);
  // The thread is waiting, so stop alone is not enough; wake_all lets it see the flag.
  link.stop = true;
  link.wake_all();
  thread.join();
  EXPECT_LT(link.done.load(), 60u);
}

TEST(FluidThread, FillsTheDataTheDisplayHandedBack) {
  FluessigVerbindung link(360, 24, 1);
  std::vector<uint64_t> handed_back;
  handed_back.reserve(12345);
  // The address of the reserved storage, checked later to show the thread filled this vector
  // instead of allocating one.
  const uint64_t* buffer = handed_back.data();
  link.spent.push_back(std::move(handed_back));
  std::thread thread([&, state = fixture::fluid(0.0005f)]() mutable { run_fluid_thread(std::move(state), link); });
  ASSERT_TRUE(eventually([&] { return link.done.load() >= 2; }));
  link.stop = true;
  link.wake_all();
  thread.join();
  std::lock_guard guard(link.lock);
  // Frame 0 has no droplets yet, so the test looks for the handed-back buffer in frame 1.
  const auto first = std::find_if(link.queue.begin(), link.queue.end(), [](const auto& f) { return f.frame == 1; });
  ASSERT_NE(first, link.queue.end());
  EXPECT_EQ(first->data.data(), buffer);
}

TEST(FluidThread, HoldComputesNothingAndStopEndsItPromptly) {
  FluessigVerbindung link(360, 24, 1);
  // With hold set, the thread finishes one frame and then computes nothing more until stopped.
  link.hold = 1;
  std::thread thread([&, state = fixture::fluid(0.0005f)]() mutable { run_fluid_thread(std::move(state), link); });
  ASSERT_TRUE(eventually([&] { return link.done.load() == 1; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(link.done.load(), 1u);
  const auto start = std::chrono::steady_clock::now();
  // Only stop is set, with no wake_all, yet the held thread must notice it within a second.
  link.stop = true;
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(link.finished.load());
}

TEST(GravelThread, TheProgramsStopEndsItWithinAFrame) {
  KiesVerbindung link(100000, GRAVEL_QUEUE_LIMIT, 2);
  // Setting wanted to the last frame means the thread never waits on the display, so only the
  // global stop can end it.
  link.wanted = 100000 - 1;  // never waits for the display
  std::thread thread([&, state = fixture::gravel_bed(0.05f)]() mutable { run_gravel_thread(std::move(state), link); });
  ASSERT_TRUE(eventually([&] { return link.done.load() >= 3; }));
  STOP_REQUESTED = true;
  const auto start = std::chrono::steady_clock::now();
  thread.join();
  // Cleared again so later tests in the same process start without a pending stop.
  STOP_REQUESTED = false;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_LT(link.done.load(), 100000u);
}

}  // namespace
}  // namespace quorvalen
