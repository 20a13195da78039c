/*
 * Checks the conversion of GPU timestamp pairs into pass times in milliseconds and the frame
 * counter's half-second windows.
 */
#include "szenen/geraet/zeitmessung.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvalen {
namespace {

// Copies the values in host byte order, as the timing buffer is read.
std::vector<uint8_t> ticks(const std::vector<uint64_t>& values) {
  std::vector<uint8_t> bytes(values.size() * 8);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(PassTimes, PairsBecomeMillisecondsOrNone) {
  // Each pass reads a begin and end tick. 1000 to 3000 is 2000 ticks; at 1.0 ns per tick that is
  // 0.002 ms.
  const auto times = pass_times_of_ticks(ticks({1000, 3000, 0, 5000, 7000, 7000, 9000, 8000}), 4, 1.0);
  ASSERT_EQ(times.size(), 4u);
  EXPECT_DOUBLE_EQ(*times[0], 0.002);
  EXPECT_FALSE(times[1].has_value());  // begin never written
  EXPECT_FALSE(times[2].has_value());  // the counter did not advance
  EXPECT_FALSE(times[3].has_value());  // went backwards
  // 1000000 ticks at 2.5 ns per tick is 2.5 ms.
  EXPECT_DOUBLE_EQ(*pass_times_of_ticks(ticks({10, 1000010}), 1, 2.5)[0], 2.5);
  // Fewer bytes than pairs: the missing pairs have no value.
  EXPECT_EQ(pass_times_of_ticks(ticks({1, 2}), 2, 1.0).size(), 2u);
  EXPECT_FALSE(pass_times_of_ticks(ticks({1, 2}), 2, 1.0)[1].has_value());
}

TEST(FrameCounter, HalfSecondWindowsAndAverage) {
  const SzenenUhr::time_point start{};
  BildZaehler z(start);
  EXPECT_EQ(rate_since(z, start), 0.0f);
  // Thirty frames spread over 0 to 490 ms stay inside the first half-second, so no rate exists
  // yet.
  for (int i = 0; i < 30; ++i) count_fps(z, start + std::chrono::milliseconds(i * 490 / 29));
  EXPECT_EQ(z.has_value, 0u);
  EXPECT_EQ(z.window_frames, 30u);
  // The frame at 500 ms closes the window: 31 frames in 0.5 s gives 62 fps, and the window count
  // restarts.
  count_fps(z, start + std::chrono::milliseconds(500));
  EXPECT_EQ(z.has_value, 1u);
  EXPECT_FLOAT_EQ(z.fps, 62.0f);
  EXPECT_EQ(z.window_frames, 0u);
  // The average since the start is 31 frames over 1 s.
  EXPECT_FLOAT_EQ(rate_since(z, start + std::chrono::seconds(1)), 31.0f);
  EXPECT_EQ(rate_since(z, start - std::chrono::seconds(1)), 0.0f);  // clock before the start
}

}  // namespace
}  // namespace quorvalen
