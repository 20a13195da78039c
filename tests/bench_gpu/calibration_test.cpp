/*
 * Tests GPU calibration and output checks. submission_size picks how many dispatches go into one
 * submission, aiming at 40 ms, clamped to 1..4096 and noting which bound applied. calibrate times
 * submissions through a CalibrationTarget, rebuilds the work with fewer repetitions when one
 * dispatch runs too long, and collects notes and an adjustment text. has_real_float and
 * has_drawn_pixel decide whether a result buffer holds real output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "bench/gpu/calibration.h"
#include "bench/gpu/kernel_work.h"

namespace quorvalen {
namespace {

TEST(SubmissionSize, AimsAt40MillisecondsWithinOneAnd4096) {
  struct Case {
    double seconds;
    uint32_t count;
    std::optional<std::string> cap;
  };
  // 40 ms / 5 ms gives 8. 40 ms / 5 µs gives 8000, capped at 4096 as max. Dispatches of 200 or 300
  // ms fall to the minimum of 1. Zero, negative and NaN times also give 1, but with no cap note.
  const Case cases[] = {
      {0.005, 8, std::nullopt},
      {5e-6, 4096, "max"},
      {0.2, 1, "min"},
      {0.3, 1, "min"},
      {0.0, 1, std::nullopt},
      {-1.0, 1, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SubmissionSize s = submission_size(c.seconds);
    EXPECT_EQ(s.count, c.count) << c.seconds;
    EXPECT_EQ(s.cap, c.cap) << c.seconds;
  }
}

// A kernel whose dispatch time is proportional to its size.
class FakeTarget : public CalibrationTarget {
 public:
  // per_unit_ is the time of one repetition, so a submission takes per_unit_ × current size ×
  // count. For example, 0.5 s at 4096 gives about 0.122 ms per repetition.
  FakeTarget(double seconds_at_full, uint32_t full) : per_unit_(seconds_at_full / full), size_(full) {}
  double time_submission(uint32_t count) override { return per_unit_ * size_ * count; }
  bool output_is_real() override { return real_; }
  // Records each size it is asked to rebuild with, so the tests can check how often and how far
  // calibration cuts the work.
  Status rebuild(uint32_t size) override {
    rebuilt.push_back(size);
    size_ = size;
    return {};
  }
  std::vector<uint32_t> rebuilt;
  bool real_ = true;

 private:
  double per_unit_;
  uint32_t size_;
};

TEST(Calibration, CutsALongDispatchAndSizesTheSubmission) {
  FakeTarget target(0.5, 4096);
  auto k = calibrate(target, 4096, 64);
  ASSERT_TRUE(k.ok());
  // One rebuild at 366 repetitions. Each dispatch then takes 366 × 0.5 / 4096 s, about 44.7 ms.
  EXPECT_EQ(target.rebuilt, std::vector<uint32_t>{366});
  EXPECT_EQ(k->size, 366u);
  EXPECT_EQ(k->per_submit, 1u);  // 44.7 ms: one dispatch per submission
  ASSERT_EQ(k->notes.size(), 1u);
  EXPECT_EQ(k->notes[0].capped, "wiederholungen");
  EXPECT_EQ(k->adjustment,
            "366 statt 4096 Wiederholungen je Dispatch - die Karte braucht fuer die volle Zahl mehr als 100 ms");
}

TEST(Calibration, StopsAtTheMinimumSizeAndNotesTheLongDispatch) {
  FakeTarget target(100.0, 4096);  // even 64 repetitions take 1.56 s
  auto k = calibrate(target, 4096, 64);
  ASSERT_TRUE(k.ok());
  EXPECT_EQ(target.rebuilt, std::vector<uint32_t>{64});  // a second cut would not be smaller
  // Notes come in order: the submission stays at its minimum of one, the repetitions are cut, and
  // the dispatch is still long.
  ASSERT_EQ(k->notes.size(), 3u);
  EXPECT_EQ(k->notes[0].capped, "min");
  EXPECT_EQ(k->notes[1].capped, "wiederholungen");
  EXPECT_EQ(k->notes[2].capped, "dispatch");
}

TEST(Calibration, IndivisibleWorkIsNotedAndFastWorkCapped) {
  FakeTarget slow(0.2, 1);
  // Size 1 with minimum 1 cannot be cut: there is no rebuild and no adjustment text, only the
  // unteilbar note after min.
  auto k = calibrate(slow, 1, 1);
  ASSERT_TRUE(k.ok());
  EXPECT_TRUE(slow.rebuilt.empty());
  ASSERT_EQ(k->notes.size(), 2u);
  EXPECT_EQ(k->notes[0].capped, "min");
  EXPECT_EQ(k->notes[1].capped, "unteilbar");
  EXPECT_FALSE(k->adjustment.has_value());

  FakeTarget fast(5e-6, 1);
  auto f = calibrate(fast, 1, 1);
  ASSERT_TRUE(f.ok());
  // 5 µs per dispatch reaches the 4096 cap.
  EXPECT_EQ(f->per_submit, 4096u);
  ASSERT_EQ(f->notes.size(), 1u);
  EXPECT_EQ(f->notes[0].capped, "max");
}

TEST(Calibration, WorkWithoutRealDataFails) {
  FakeTarget target(0.01, 1);
  // Work that produces no real output makes calibration fail with the fixed text.
  target.real_ = false;
  auto k = calibrate(target, 1, 1);
  ASSERT_FALSE(k.ok());
  EXPECT_EQ(k.fehler(), NO_REAL_DATA_TEXT);
}

TEST(ResultCheck, RealDataIsAFiniteNonZeroWordOrADrawnPixel) {
  // Packs floats into their raw bytes, four per value.
  auto words = [](std::vector<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero of either sign and values that are not finite do not count. Any finite non-zero value
  // counts, negative ones too.
  EXPECT_FALSE(has_real_float(words({0.0f, -0.0f, 0.0f})));
  EXPECT_FALSE(has_real_float(words({nan, inf, -inf})));
  EXPECT_TRUE(has_real_float(words({0.0f, -1.0f})));
  EXPECT_TRUE(has_real_float(words({1.0f, 1.25f, 256.75f})));  // the link pattern
  std::vector<uint8_t> partial = words({0.0f, 2.0f});
  partial.resize(7);  // only whole words count
  // Seven bytes hold one whole word, 0.0, and the partial second word is ignored.
  EXPECT_FALSE(has_real_float(partial));

  std::vector<uint8_t> cleared;
  // 1920 pixels of four bytes each, every one set to 0,0,0,255.
  for (int i = 0; i < 1920; ++i) cleared.insert(cleared.end(), {0, 0, 0, 255});
  EXPECT_FALSE(has_drawn_pixel(cleared));
  EXPECT_FALSE(has_drawn_pixel(std::vector<uint8_t>(7680, 0)));  // never rendered
  std::vector<uint8_t> drawn = cleared;
  // Changing the second byte of pixel 1000 away from the cleared value is enough to count as
  // drawn.
  drawn[4 * 1000 + 1] = 191;
  EXPECT_TRUE(has_drawn_pixel(drawn));
}

}  // namespace
}  // namespace quorvalen
