// The circuit's centre line and the queries between world positions and track coordinates.
#include <cmath>

#include <gtest/gtest.h>

#include "szenen/strecke/mittellinie.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {
namespace {

const TrackLayout& track() {
  static const TrackLayout t = build_track_centre_line();
  return t;
}

// Four samples one metre apart along +x, on a 4 m lap.
TrackLayout square_lap() {
  TrackLayout t;
  t.lap_length = 4;
  for (int k = 0; k < 4; ++k)
    t.samples.push_back({{static_cast<float>(k), 0, 0}, {1, 0, 0}, {0, 0, -1}, static_cast<float>(k)});
  return t;
}

TEST(CentreLine, HasHalfMetreSamplesRoundTheLap) {
  const TrackLayout& t = track();
  EXPECT_NEAR(t.lap_length, 1405.6f, 0.5f);
  ASSERT_EQ(t.samples.size(), static_cast<std::size_t>(std::floor(2 * t.lap_length)));
  EXPECT_EQ(t.samples.size(), 2811u);
  EXPECT_EQ(track_control_points().size(), 44u);
  // Laengs 0 lies on the first control point; the main straight runs along +x at z = 0.
  EXPECT_NEAR(t.samples[0].pos.x, -250, 1e-3);
  EXPECT_NEAR(t.samples[0].pos.z, 0, 1e-3);
  for (std::size_t k = 0; k < t.samples.size(); ++k) {
    const TrackSample& s = t.samples[k];
    const TrackSample& next = t.samples[(k + 1) % t.samples.size()];
    ASSERT_NEAR(s.s, static_cast<float>(k) * t.lap_length / static_cast<float>(t.samples.size()), 1e-3) << k;
    ASSERT_NEAR(length(next.pos - s.pos), 0.5f, 0.01f) << k;
    ASSERT_EQ(s.pos.y, 0.0f);
    ASSERT_NEAR(length(s.tangent), 1, 1e-5);
    ASSERT_NEAR(s.side.x, s.tangent.z, 1e-5);
    ASSERT_NEAR(s.side.z, -s.tangent.x, 1e-5);
  }
  EXPECT_NEAR(t.samples[500].tangent.x, 1, 1e-4);  // on the main straight
}

TEST(CentreLine, PlacesTheKerbsAndMarks) {
  const TrackLayout& t = track();
  ASSERT_EQ(t.kerbs.size(), 6u);  // kerb 7 and 8 follow in the world build
  const float s1 = t.chicane_marks[0];
  EXPECT_LT(t.chicane_marks[0], t.chicane_marks[1]);
  EXPECT_LT(t.chicane_marks[1], t.chicane_marks[2]);
  EXPECT_EQ(t.kerbs[0].s_from, s1 - 14);
  EXPECT_EQ(t.kerbs[1].kind, kerb_art::WURST);
  EXPECT_EQ(t.kerbs[1].q_from, -7.79f);
  EXPECT_EQ(t.kerbs[2].q_from, 6.0f);
  EXPECT_EQ(t.podium_anchor, (Vec3{68, 5, 22}));
  // The chicane marks and trap_mark sit on the line (the points lie on the centre line).
  EXPECT_NEAR(locate_on_track(t, {16.0f, 0, 147.58846f}).quer, 0, 0.05);
  EXPECT_NEAR(interpolate_track_point(t, t.trap_mark).pos.x, 262, 3);
  TrackLayout finished = t;
  append_last_corner_kerb(finished);
  ASSERT_EQ(finished.kerbs.size(), 7u);
  EXPECT_NEAR(interpolate_track_point(finished, finished.kerbs[6].s_from + 20).pos.x, -322, 3);
}

TEST(TrackQueries, LocateSamplesAndOffsetsOnTheRealLap) {
  const TrackLayout& t = track();
  for (const std::size_t k : {0u, 1u, 700u, 1400u, 2810u}) {
    const TrackSample& s = t.samples[k];
    const TrackPosition on = locate_on_track(t, s.pos);
    EXPECT_FLOAT_EQ(on.laengs, s.s) << k;
    EXPECT_FLOAT_EQ(on.quer, 0) << k;
    const TrackPosition beside = locate_on_track(t, s.pos + 3.0f * s.side, TrackSearch::window, s.s + 10);
    EXPECT_NEAR(beside.quer, 3, 1e-4) << k;
    EXPECT_NEAR(beside.laengs, s.s, 1e-4) << k;
  }
}

TEST(TrackQueries, WindowSearchSeesOnlyTheSamplesAroundTheHint) {
  const TrackLayout& t = track();
  const Vec3 start = t.samples[0].pos;
  EXPECT_FLOAT_EQ(locate_on_track(t, start).laengs, 0);
  const TrackPosition far = locate_on_track(t, start, TrackSearch::window, t.lap_length / 2);
  EXPECT_GT(far.laengs, 300);
  // A hint below 0 wraps to the lap's end; the window reaches over the start.
  EXPECT_FLOAT_EQ(locate_on_track(t, start, TrackSearch::window, -5).laengs, 0);
}

TEST(TrackQueries, InterpolateWrapsRoundTheLap) {
  const TrackLayout& t = track();
  const TrackSample at_zero = interpolate_track_point(t, 0);
  const TrackSample at_lap = interpolate_track_point(t, t.lap_length);
  EXPECT_EQ(at_zero.pos, at_lap.pos);
  EXPECT_EQ(at_zero.s, at_lap.s);
  const TrackSample before = interpolate_track_point(t, -0.25f);
  EXPECT_NEAR(before.s, t.lap_length - 0.25f, 1e-3);
  EXPECT_NEAR(length(before.pos - t.samples[0].pos), 0.25f, 0.01f);
  EXPECT_NEAR(length(before.tangent), 1, 1e-5);
}

TEST(TrackQueries, TieGoesToTheEarlierSampleAndBlendsBetweenSamples) {
  const TrackLayout t = square_lap();
  const TrackPosition between = locate_on_track(t, {1.5f, 0, 0});
  EXPECT_FLOAT_EQ(between.laengs, 1.5f);  // sample 1 wins: 1 + 0.5
  EXPECT_FLOAT_EQ(locate_on_track(t, {2.5f, 0, -2}).quer, 2);
  const TrackSample mid = interpolate_track_point(t, 2.25f);
  EXPECT_EQ(mid.pos, (Vec3{2.25f, 0, 0}));
  EXPECT_EQ(mid.s, 2.25f);
}

TEST(KerbHeight, FollowsTheProfiles) {
  const std::vector<KerbZone> kerbs = {{0, 10, 6.0f, 7.2f, kerb_art::FLACH},
                                       {0, 10, -7.2f, -6.0f, kerb_art::FLACH},
                                       {20, 30, -7.79f, -7.45f, kerb_art::WURST},
                                       {0, 40, -20, 20, kerb_art::KIESBETT}};
  // 5.2 m along the ripple is at its trough (sin(8 pi s) below 0).
  struct Fall {
    float laengs, quer, height, tolerance;
  } cases[] = {
      {5.2f, 0, 0, 0},         // on the centre line
      {5.2f, 6.0f, 0, 1e-6f},  // the inner edge
      {5.2f, 6.0f + 0.42f * 1.2f, 0.0498f, 2e-4f},
      {5.2f, 7.2f, 0.010625f, 1e-5f},   // the outer edge
      {5.2f, -6.504f, 0.0498f, 2e-4f},  // negative side, mirrored
      {0.0f, 6.5f, 0, 0},               // at the zone's start the ramp is 0
      {10.0f, 6.5f, 0, 1e-7f},
      {25.0f, -7.62f, 0.15f, 1e-5f},  // sausage kerb, middle
      {20.0f, -7.62f, 0, 0},
      {35.0f, 0, 0, 0},  // gravel-trap zones add nothing
  };
  for (const Fall& c : cases) {
    EXPECT_NEAR(kerb_height_at(kerbs, c.laengs, c.quer), c.height, c.tolerance) << c.laengs << " " << c.quer;
  }
  // The ripple adds up to 6 mm, every 0.25 m.
  EXPECT_NEAR(kerb_height_at(kerbs, 5.0625f, 6.504f) - kerb_height_at(kerbs, 5.2f, 6.504f), 0.006f, 2e-4f);
  // Overlapping zones: the higher wins; a shared border counts for both.
  const std::vector<KerbZone> overlap = {{0, 10, 0, 1, kerb_art::WURST}, {0, 10, 1, 2, kerb_art::WURST}};
  EXPECT_NEAR(kerb_height_at(overlap, 5, 0.5f), 0.15f, 1e-5f);
  EXPECT_NEAR(kerb_height_at(overlap, 5, 1.0f), 0, 1e-6f);
}

}  // namespace
}  // namespace quorvalen
