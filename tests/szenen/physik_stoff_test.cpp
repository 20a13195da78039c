// The physics stocks made from the world every scene shares.
#include "szenen/lauf/physik_stoff.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

// The fields are filled with 1 to 21, so each slot of the record shows by its value which source
// field landed there.
TEST(PhysicsStock, TrapFieldsKeepTheirPlaceInTheSolversRecord) {
  TrackLayout t;
  t.trap_centre = {1, 2, 3};
  t.trap_axis = {4, 5, 6};
  t.trap_half_length = 7;
  t.trap_half_width = 8;
  t.trap_bed_depth = 9;
  t.runoff_centre = {10, 11, 12};
  t.runoff_radius = 13;
  t.runoff_anchor = {14, 15, 16};
  t.runoff_angle = 17;
  t.runoff_from = 18;
  t.runoff_to = 19;
  t.runoff_width = 20;
  t.runoff_taper = 21;
  const TrapRecord r = trap_record_of(t);
  const float fields[] = {r.centre_x,     r.base_height,  r.centre_z,     r.axis_x,       r.axis_y,
                          r.axis_z,       r.half_length,  r.half_width,   r.depth,        r.bend_centre_x,
                          r.unused,       r.bend_centre_z, r.bend_radius, r.path_start_x, r.path_start_y,
                          r.path_start_z, r.edge_angle,   r.edge_start,   r.edge_end,     r.edge_height,
                          r.edge_width};
  // Ties the record's size to the list below: a field added to TrapRecord without listing it here
  // fails to compile.
  static_assert(sizeof(TrapRecord) == sizeof(fields));
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i], static_cast<float>(i + 1)) << i;
}

TEST(PhysicsStock, TheRealWorldGivesAGravelBedAndACarBody) {
  Ergebnis<WorldAssets> world = build_world_assets();
  ASSERT_TRUE(world.ok()) << world.fehler();
  // 0.05 takes a twentieth of the bed, and the test still expects more than 1000 grains.
  Ergebnis<Kies> bed = gravel_state_of(*world, 0.05f);
  ASSERT_TRUE(bed.ok()) << bed.fehler();
  EXPECT_GT(bed->positions.size(), 1000u);
  // The bed's wheel radius comes from the front right wheel part.
  EXPECT_EQ(bed->wheel_radius, wheel_radius(world->car.teile[wagen_teil::RAD_VORN_RECHTS]));

  const CarBodyMesh body = car_body_of(world->car);
  const WagenTeil& part = world->car.teile[wagen_teil::AUFBAU];
  EXPECT_EQ(body.vertices.size(), part.ecken);
  EXPECT_EQ(body.indices.size(), part.indizes);
  // Every index must address a vertex of the body.
  for (uint32_t index : body.indices) ASSERT_LT(index, body.vertices.size());

  WorldAssets no_car;
  // A default WorldAssets has no car, and building the gravel state from it must fail rather than
  // yield an empty bed.
  EXPECT_FALSE(gravel_state_of(no_car, 1.0f).ok());
}

}  // namespace
}  // namespace quorvalen
