/*
 * Checks the Herzschlag heartbeat that runs while a scene step is busy: while it lives it sends
 * share-of-frames events through a SzenenMelder and writes still-working log lines, and leaving
 * its scope ends it. The fixture captures forwarded log lines and resets the global PHYSICS_FRAME
 * counter the heartbeat reads.
 */
#include "szenen/lauf/herzschlag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "szenen_gpu/scene_events.h"
#include "util/log_line.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;

class Heartbeat : public ::testing::Test {
 protected:
  void SetUp() override {
    PHYSICS_FRAME.store(0);
    // The mutex guards lines_ because lines can be forwarded while the test thread reads them.
    set_log_line_forwarder([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      lines_.push_back(line);
    });
  }
  // Clears the forwarder so no later line reaches this fixture through the captured this after it
  // is gone.
  void TearDown() override { set_log_line_forwarder({}); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

  SzenenMelder melder_;

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

TEST_F(Heartbeat, ShortStepSendsNothingAndStopsAtOnce) {
  RecordedSceneEvents events(melder_);
  const auto start = std::chrono::steady_clock::now();
  {
    Herzschlag beat("scene kiesbett physics", 390, melder_);
    std::this_thread::sleep_for(20ms);
  }
  // Leaving the scope must stop the heartbeat at once rather than finish a pending wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);  // not a one-second wait
  EXPECT_TRUE(events.texts().empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(Heartbeat, SharesOfTheFrameTotalAndStillWorkingLines) {
  RecordedSceneEvents events(melder_);
  // Frame 195 of 390 gives the share 0.5 in every event.
  PHYSICS_FRAME.store(195);
  {
    Herzschlag beat("scene kiesbett physics", 390, melder_, HerzschlagTakt{5ms, 40ms});
    std::this_thread::sleep_for(100ms);
  }
  const std::vector<std::string> seen = events.texts();
  ASSERT_FALSE(seen.empty());
  for (const std::string& text : seen) EXPECT_EQ(text, "nowait share 0.5");
  const std::vector<std::string> logged = lines();
  ASSERT_FALSE(logged.empty());
  // The first line reports 0 whole seconds since the start and the current frame.
  EXPECT_EQ(logged[0], "scene kiesbett physics: still working, 0 s, frame 195");
}

TEST_F(Heartbeat, PlaybackSendsNoShares) {
  RecordedSceneEvents events(melder_);
  {
    // A frame total of 0 sends no shares but still logs lines.
    Herzschlag beat("scene sieger playback", 0, melder_, HerzschlagTakt{5ms, 30ms});
    std::this_thread::sleep_for(60ms);
  }
  EXPECT_TRUE(events.texts().empty());
  EXPECT_FALSE(lines().empty());
}

TEST(HeartbeatFrames, DurationTimesSixtyRounded) {
  EXPECT_EQ(heartbeat_frame_total(6.5), 390u);
  // 8.6f widens to slightly above 8.6, and times 60 it still rounds to 516.
  EXPECT_EQ(heartbeat_frame_total(static_cast<double>(8.6f)), 516u);
  EXPECT_EQ(heartbeat_frame_total(0.0125), 1u);  // 0.75 rounds up
  // Negative and NaN durations give 0, and values too large for 64 bits saturate at UINT64_MAX.
  EXPECT_EQ(heartbeat_frame_total(-1.0), 0u);
  EXPECT_EQ(heartbeat_frame_total(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(heartbeat_frame_total(1e300), UINT64_MAX);
}

}  // namespace
}  // namespace quorvalen
