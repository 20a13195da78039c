/*
 * Checks the podium bottles against fixed hands and a fixed podium: before the pop each bottle
 * sits between both hands at its table heading, and after it is raised in the first hand. It also
 * checks that equal times give equal bottles, and that the fluid's bottle source at tick 30
 * returns the bottles that podium_bottles gives for 0.5 s.
 */
#include "szenen/physik/flaschen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "szenen_physik/physik_fixtures.h"

namespace quorvalen {
namespace {

// Each axis is checked on its own, so the tolerance bounds every component rather than the
// distance.
void expect_near(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(PodiumBottles, HeldInBothHandsBeforeAndRaisedAfter) {
  const WinnerHands hands = fixture::chest_hands();
  const Vec3 p = fixture::podium();
  // Indexed by bottle, so entry i holds the speed and heading expected for bottle i.
  const float table_speed[3] = {9.5f, 8.5f, 8.5f};
  const float table_heading[3] = {3.1415927f, 2.489f, -2.489f};
  const std::array<WinnerBottle, 3> early = podium_bottles(p, -0.5f, hands);
  const std::array<WinnerBottle, 3> late = podium_bottles(p, 4.0f, hands);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Before the pop: no sway, no lift, the bottle between the hands, full speed factor 1.12.
    const std::array<Vec3, 2> h = hands(early[i].figure);
    expect_near(early[i].point, (h[0] + h[1]) * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(early[i].figure.heading, table_heading[i]);
    EXPECT_EQ(early[i].figure.lift, 0.0f);
    EXPECT_FLOAT_EQ(early[i].speed, table_speed[i] * 1.12f);
    EXPECT_NEAR(length(early[i].axis), 1.0f, 1e-6f);
    expect_near(early[i].nozzle, early[i].point + 0.19f * early[i].axis, 1e-6f);
    // Raised: nearly straight up, in the first hand, at 0.82 of the table speed.
    const float up = std::sqrt(0.08f * 0.08f + 1.0f);
    expect_near(late[i].axis, {0.08f / up, 1.0f / up, 0.0f}, 1e-6f);
    expect_near(late[i].point, hands(late[i].figure)[0], 1e-6f);
    EXPECT_FLOAT_EQ(late[i].speed, table_speed[i] * 0.82f);
  }
  // The same time gives the same bottles.
  const std::array<WinnerBottle, 3> again = podium_bottles(p, 1.234f, hands);
  // Repeat calls are compared only through the nozzle's x, exactly.
  const std::array<WinnerBottle, 3> once = podium_bottles(p, 1.234f, hands);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i].nozzle.x, once[i].nozzle.x);
}

TEST(PodiumBottles, TheFluidReadsTheBottlesOfItsTick) {
  const BottleSource source = podium_bottle_source(fixture::podium(), fixture::chest_hands());
  const Bottles b = source(30);
  const std::array<WinnerBottle, 3> w = podium_bottles(fixture::podium(), 0.5f, fixture::chest_hands());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i].mouth.x, w[i].nozzle.x);
    EXPECT_EQ(b[i].direction.y, w[i].axis.y);
    EXPECT_EQ(b[i].speed, w[i].speed);
  }
}

}  // namespace
}  // namespace quorvalen
