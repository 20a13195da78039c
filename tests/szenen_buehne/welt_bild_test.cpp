// One frame of the real world through the stage on llvmpipe: the track with a guard rail, the
// car with its rims, and the trees behind it. The picture is kept as test-bilder/welt.png.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "ausgabe_bild.h"
#include "buehne_fixture.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/strecke/strecken_netz.h"
#include "szenen/strecke/strecken_teile.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

constexpr std::uint32_t W = 768, H = 432;

using Farbtest = std::function<bool(std::array<std::uint8_t, 3>)>;

// Whether some pixel within `radius` of (x, y) passes the test.
bool near(const std::vector<std::uint8_t>& bild, std::pair<std::uint32_t, std::uint32_t> at, int radius,
          const Farbtest& test) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = static_cast<int>(at.first) + dx, y = static_cast<int>(at.second) + dy;
      if (x < 0 || y < 0 || x >= static_cast<int>(W) || y >= static_cast<int>(H)) continue;
      if (test(pixel_at(bild, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), W, H))) return true;
    }
  }
  return false;
}

// A tree whose nearest piece of track has a guard rail on the tree's side.
struct Blick {
  TrackSample stelle;
  float seite = 1;  // the tree's side of the track
  Vec3 krone;
};

Blick choose_view(const TrackLayout& track) {
  Netz landscape, rails;
  add_trees_and_hills(track, landscape);
  add_guard_rails(track, rails);
  constexpr std::size_t PER_TREE = 2 * 7 + 6 * 8;
  for (std::size_t k = 0; k + PER_TREE <= landscape.ecken.size(); k += PER_TREE) {
    const Vec3 foot = landscape.ecken[k].ort;
    const TrackPosition at = locate_on_track(track, foot);
    const TrackSample s = interpolate_track_point(track, at.laengs);
    const float seite = at.quer > 0 ? 1.0f : -1.0f;
    const Vec3 rail = s.pos + (14 * seite) * s.side;
    for (const Ecke& e : rails.ecken) {
      if (e.material == mat::M_LEITPLANKE && length(Vec3{e.ort.x - rail.x, 0, e.ort.z - rail.z}) < 1.5f) {
        return {s, seite, landscape.ecken[k + 2 * 7].ort + Vec3{0, 0, 0}};
      }
    }
  }
  ADD_FAILURE() << "no tree behind a guard rail";
  return {};
}

TEST_F(StageOnSoftwareGpu, WorldFrameShowsTrackCarRimsRailsAndTrees) {
  auto welt = build_world_assets();
  ASSERT_TRUE(welt.ok()) << welt.fehler();
  const WorldAssets& w = *welt;
  Buehne b = build_stage(*geraet_, w.car, [&] { return build_track_mesh(w.track); });
  const Blick blick = choose_view(w.track);
  const TrackSample& s = blick.stelle;

  // The car stands on the centre line, facing along the track; the camera looks at it from
  // the other side, the tree behind it.
  const Mat4 body = mat4_mul(translation(s.pos), rotation_y(std::atan2(s.tangent.x, s.tangent.z)));
  std::array<Vec3, RAEDER> pivots;
  std::array<float, RAEDER> radii;
  for (std::size_t k = 0; k < RAEDER; ++k) {
    pivots[k] = w.car.teile[1 + k].drehpunkt;
    radii[k] = wheel_radius(w.car.teile[1 + k]);
  }
  const WagenZustand zustand = car_state_from_body(pivots, body, {0, 0, 0, 0}, 0, {0, 0, 0, 0},
                                                   {0.012f, 0.012f, 0.012f, 0.012f}, {1, 1, 1, 0, 0});
  const auto teile = car_part_poses(radii, zustand);
  wgpu().wgpuQueueWriteBuffer(b.queue, b.wagen.teile.get(), 0, teile.data(), sizeof(teile));
  const Lichter lichter{{1, 1, 1, 0}, {0, 1, 0, 0}};
  wgpu().wgpuQueueWriteBuffer(b.queue, b.wagen.lichter.get(), 0, &lichter, sizeof(lichter));

  Aufnahme a;
  // clang-format off
  a.wetter = Wetter{40, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f}, {0.2f, 0.2f, 0.2f},
                    {0.6f, 0.7f, 0.85f}, 0.0005f, 0, 0, 0.62f};
  a.kamera = {s.pos - (6.5f * blick.seite) * s.side + Vec3{0, 1.4f, 0} + 1.0f * s.tangent, s.pos + Vec3{0, 0.7f, 0}, 50};
  // clang-format on
  a.kamera_vorher = a.kamera;
  a.zeit = 2;
  a.schatten_mitte = s.pos;
  a.schatten_halbe_groesse = 20;
  fill_world_uniform(b, a);

  const Ausgabe ausgabe = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm, W, H);
  Bildziel ziel{ausgabe.sicht.get(), WGPUTextureFormat_RGBA8Unorm, W, H, *geraet_, b, nullptr};
  encode_stage_frame(ziel, 0, BuehnenBild{});
  encode_final_pass(ziel, 0);
  const auto bild = read_output(*geraet_->device, ausgabe);
  ASSERT_EQ(bild.size(), W * H * 4u);
  save_picture(bild, "welt.png", W, H);
  EXPECT_FALSE(gpu_error().has_value());

  std::set<std::uint32_t> farben;
  for (std::size_t i = 0; i < bild.size(); i += 4) farben.insert(bild[i] << 16 | bild[i + 1] << 8 | bild[i + 2]);
  EXPECT_GT(farben.size(), 1000u) << "the picture is (nearly) blank";

  const auto local = [&](Vec3 p) { return transform_point(body, p); };
  const auto at = [&](Vec3 p) { return project(a.kamera, p, W, H); };
  const float near_side = -blick.seite;  // the car's flank the camera sees, in the track's side frame
  const Vec3 flank = s.pos + (0.95f * near_side) * s.side;
  // Blue paint on the lower door.
  EXPECT_TRUE(near(bild, at(flank + Vec3{0, 0.32f, 0} + 0.3f * s.tangent), 3, [](auto p) { return p[2] > p[0] + 15; }))
      << "no paint on the car's flank";
  // The orange lip of the near front rim.
  const int front = near_side * dot(transform_direction(body, {1, 0, 0}), s.side) > 0 ? 0 : 1;
  const Vec3 hub = local(pivots[front]);
  EXPECT_TRUE(near(bild, at(hub + Vec3{0, 0.222f, 0} + (0.17f * near_side) * s.side), 4, [](auto p) {
    return p[0] > p[1] + 25 && p[0] > p[2] + 40;
  })) << "no orange rim lip";
  // The guard rail behind the car, the tree's crown beyond it, asphalt in front of the car.
  EXPECT_TRUE(near(bild, at(s.pos + (14 * blick.seite) * s.side + Vec3{0, 0.55f, 0} + 4.0f * s.tangent), 3, [](auto p) {
    return std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 30 && p[0] > 40;
  })) << "no guard rail";
  EXPECT_TRUE(near(bild, at(blick.krone), 4, [](auto p) { return p[1] > p[0] + 5 && p[1] > p[2]; })) << "no tree";
  EXPECT_TRUE(near(bild, at(s.pos + (3.0f * near_side) * s.side + 1.0f * s.tangent), 2, [](auto p) {
    return std::abs(p[0] - p[1]) < 12 && p[2] + 5 >= p[0];
  })) << "no asphalt";
}

}  // namespace
}  // namespace quorvalen
