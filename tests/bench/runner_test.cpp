/*
 * Drives run_kernel with a scripted fake kernel. Each case sets the per-repetition segment values
 * and the kernel's options, then checks the CoreResult figures and the calls the runner made. The
 * fake records every run call and returns nothing for the one-segment warm-up. It answers
 * discarded repetitions with 999 and repeats its last scripted list once the script runs out.
 */
#include "bench/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace quorvalen {
namespace {

using std::chrono::milliseconds;

// Hands out one scripted segment list per measured repetition (the warm-up gets {}), and
// records every call.
class ScriptedKern : public Kern {
 public:
  explicit ScriptedKern(std::vector<std::vector<double>> script) : script_(std::move(script)) {}

  std::string_view name() const override { return "fake_kern"; }
  std::string_view unit() const override { return "ops_s"; }
  std::vector<double> run(Dauer dauer, uint64_t segments) override {
    calls.push_back({dauer, segments});
    // A one-segment call is taken as the warm-up, and its empty result uses no script entry.
    if (segments == 1) return {};
    if (discard_left > 0) {
      --discard_left;
      return {999};
    }
    // Once the script is used up the last entry repeats, so a one-entry script serves any number
    // of repetitions.
    return next_ < script_.size() ? script_[next_++] : script_.back();
  }
  CoreParams params() const override {
    CoreParams p;
    p.variant = "v";
    p.segment_s = 123.0;  // replaced by the runner
    return p;
  }
  bool higher_is_better() const override { return lower_is_better ? false : true; }
  std::optional<Dauer> dauer_max() const override { return cap; }
  uint64_t warmup_repeats() const override { return discards; }
  std::optional<double> range_max() const override { return own_range; }

  struct Call {
    Dauer dauer;
    uint64_t segments;
  };
  std::vector<Call> calls;
  std::optional<Dauer> cap;
  std::optional<double> own_range;
  uint64_t discards = 0;
  uint64_t discard_left = 0;
  bool lower_is_better = false;

 private:
  std::vector<std::vector<double>> script_;
  size_t next_ = 0;
};

std::vector<std::vector<double>> repetitions(std::initializer_list<double> means) {
  std::vector<std::vector<double>> script;
  // Each mean becomes a repetition of two equal segments, so that repetition's mean is m.
  for (double m : means) script.push_back({m, m});
  return script;
}

TEST(RunKernel, ExtraRepetitionsWhileTheRangeIsExceeded) {
  struct Case {
    std::vector<std::vector<double>> script;
    uint32_t repeats;
    bool stable;
    std::optional<double> own_range = std::nullopt;
  };
  // A default Geruest gives five repetitions, and the first case shows at most three extras while
  // the range exceeds 0.05. In the second case the range is (101 - 99) / 100 = 0.02. In the third,
  // 0.2 is within the kernel's own 0.25.
  for (const Case& c : std::vector<Case>{
           // 120 keeps the range at 0.2 > 0.05: all three extras run, the result stays unstable.
           {repetitions({100, 100, 100, 100, 120, 100, 100, 100}), 8, false},
           // Agreeing repetitions need no extra ones.
           {repetitions({100, 101, 100, 99, 100}), 5, true},
           // The kernel's own wider limit replaces the procedure's.
           {repetitions({100, 100, 100, 100, 120}), 5, true, 0.25},
       }) {
    ScriptedKern kern(c.script);
    kern.own_range = c.own_range;
    CoreResult r = run_kernel(kern, "1t", Geruest{}, true);
    EXPECT_EQ(r.repeats, c.repeats);
    EXPECT_EQ(r.raw.size(), c.repeats);
    EXPECT_EQ(r.stable, c.stable);
  }
}

TEST(RunKernel, FillsTheResult) {
  ScriptedKern kern(repetitions({10, 20, 30, 40, 50}));
  Geruest g;
  // No extra repetitions, so exactly the five scripted ones count.
  g.nachmessen = 0;
  CoreResult r = run_kernel(kern, "nt", g, false);
  EXPECT_EQ(r.core, "fake_kern_nt");
  EXPECT_EQ(r.unit, "ops_s");
  EXPECT_DOUBLE_EQ(r.median, 30);
  EXPECT_EQ(r.raw, (std::vector<double>{10, 20, 30, 40, 50}));
  EXPECT_EQ(r.segments, (std::vector<double>{30, 30}));
  // The range is (50 - 10) / median 30.
  EXPECT_DOUBLE_EQ(r.range_rel, 40.0 / 30.0);
  // The deviations from 30 are 20, 10, 0, 10 and 20; their median of 10 gives 10/30.
  EXPECT_DOUBLE_EQ(r.mad_rel, 10.0 / 30.0);
  EXPECT_FALSE(r.pinned);
  EXPECT_TRUE(r.higher_is_better);
  EXPECT_FALSE(r.score.has_value());
  EXPECT_EQ(r.params.variant, "v");
  ASSERT_TRUE(r.params.segment_s.has_value());
  EXPECT_DOUBLE_EQ(*r.params.segment_s, 0.1);
}

TEST(RunKernel, SegmentsComeFromTheEarliestClosestRepetition) {
  // Median 20: the means 10 and 30 are equally close, but 20 itself is closest.
  ScriptedKern kern({{10, 10}, {19, 21}, {30, 30}, {18, 22}, {20, 20}});
  Geruest g;
  g.nachmessen = 0;
  // The means are 10, 20, 30, 20 and 20, with median 20. The first repetition whose mean is 20 is
  // {19, 21}.
  CoreResult r = run_kernel(kern, "1t", g, true);
  EXPECT_EQ(r.segments, (std::vector<double>{19, 21}));

  ScriptedKern tie({{10, 10}, {30, 30}});
  g.wiederholungen = 2;
  // The median of 20 lies 10 away from both means, and the earlier repetition wins.
  EXPECT_EQ(run_kernel(tie, "1t", g, true).segments, (std::vector<double>{10, 10}));
}

TEST(RunKernel, DurationCapShortensWarmUpAndRepetitions) {
  ScriptedKern kern(repetitions({1}));
  kern.cap = milliseconds(350);
  CoreResult r = run_kernel(kern, "x", Geruest{}, false);
  ASSERT_FALSE(kern.calls.empty());
  // The warm-up, the only one-segment call, is held to the cap too.
  EXPECT_EQ(kern.calls.front().dauer, milliseconds(350));
  EXPECT_EQ(kern.calls.front().segments, 1u);
  for (size_t i = 1; i < kern.calls.size(); ++i) EXPECT_EQ(kern.calls[i].dauer, milliseconds(350));
  // 0.035 s is the 350 ms cap split over 10 segments, the count the discard test sees per
  // repetition.
  EXPECT_DOUBLE_EQ(*r.params.segment_s, 0.035);
}

TEST(RunKernel, DiscardedRepetitionsAndNoWarmUp) {
  ScriptedKern kern(repetitions({5}));
  kern.discards = 1;
  kern.discard_left = 1;
  Geruest g;
  g.aufwaermen = Dauer::zero();
  CoreResult r = run_kernel(kern, "x", g, false);
  // No warm-up call, one discarded repetition, five counted ones.
  EXPECT_EQ(kern.calls.size(), 6u);
  // Without a warm-up, the first call is already a repetition with the full segment count.
  EXPECT_EQ(kern.calls.front().segments, 10u);
  EXPECT_EQ(r.repeats, 5u);
  // The discarded 999 does not enter the median.
  EXPECT_DOUBLE_EQ(r.median, 5);
}

TEST(RunKernel, EmptyRunsAndNotANumber) {
  ScriptedKern empty(std::vector<std::vector<double>>{std::vector<double>{}});
  CoreResult r = run_kernel(empty, "x", Geruest{}, false);
  // Each empty repetition counts as a mean of 0. With a median of 0 the range and MAD come out as
  // 0, so the result is stable.
  EXPECT_EQ(r.raw, std::vector<double>(5, 0.0));
  EXPECT_DOUBLE_EQ(r.median, 0);
  EXPECT_TRUE(r.stable);

  // Means of −inf and +inf give NaN figures: they count as within the limits for the extra
  // repetitions, but make the result unstable.
  const double inf = std::numeric_limits<double>::infinity();
  ScriptedKern kern({{-inf}, {inf}});
  Geruest g;
  g.wiederholungen = 2;
  CoreResult n = run_kernel(kern, "x", g, false);
  EXPECT_EQ(n.repeats, 2u);
  EXPECT_TRUE(std::isnan(n.mad_rel));
  EXPECT_FALSE(n.stable);
}

TEST(RunKernel, DirectionComesFromTheKernel) {
  ScriptedKern kern(repetitions({1}));
  kern.lower_is_better = true;
  EXPECT_FALSE(run_kernel(kern, "x", Geruest{}, true).higher_is_better);
}

}  // namespace
}  // namespace quorvalen
