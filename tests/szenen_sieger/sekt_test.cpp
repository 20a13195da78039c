// The champagne's passes on llvmpipe with droplets placed by the test and packed by the fluid's
// own packer: a line of droplets becomes a liquid streak where it lies, and nothing else moves.
#include <gtest/gtest.h>

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/physik/physik_faden.h"
#include "szenen/sieger/sekt.h"
#include "szenen/sieger/sieger_ablauf.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

class ChampagneOnGpu : public SceneOnSoftwareGpu {
 protected:
  Vec3 podium() const { return world().track.podium_anchor; }

  void prepare(Buehne& b) const {
    const WagenZustand wagen = parked_car(world().car, podium());
    write_car_frame(b, wagen, wagen, Lichter{{0, 1, 1, 0}, {0, 0.55f, 0, 0}});
    fill_world_uniform(b, podium_frame(podium(), 0));
  }

  // Droplets at the given points, packed as the fluid packs them, at a medium density.
  static std::vector<std::uint64_t> packed(Vec3 podium, const std::vector<Vec3>& punkte) {
    Fluessigkeit f;
    f.podium = podium;
    f.droplets.resize(punkte.size());
    for (std::size_t i = 0; i < punkte.size(); ++i) {
      f.droplets[i].x = punkte[i].x;
      f.droplets[i].y = punkte[i].y;
      f.droplets[i].z = punkte[i].z;
      f.droplets[i].density = 3;
    }
    f.alive = punkte.size();
    return pack_fluid_positions(f);
  }

  // A straight line of droplets 4 mm apart.
  static std::vector<Vec3> line(Vec3 von, Vec3 bis) {
    std::vector<Vec3> punkte;
    const int n = static_cast<int>(length(bis - von) / 0.004f);
    for (int i = 0; i <= n; ++i) punkte.push_back(von + (static_cast<float>(i) / static_cast<float>(n)) * (bis - von));
    return punkte;
  }

  std::vector<std::uint8_t> with_champagne(const Sekt& sekt, const std::vector<std::uint64_t>& tropfen) {
    prepare(*buehne_);
    const std::uint32_t n = upload_droplets(sekt, buehne_->queue, tropfen);
    encode_stage_frame(frame_target(), 0, BuehnenBild{});
    encode_champagne(sekt, frame_target(), n);
    encode_final_pass(frame_target(), 0);
    return read_output(*geraet_->device, ausgabe_);
  }

  std::vector<std::uint8_t> without() {
    return render_stage([this](Buehne& b) { prepare(b); }, 0);
  }
};

TEST_F(ChampagneOnGpu, ALineOfDropletsBecomesAStreakWhereItLies) {
  const Vec3 p = podium();
  const Kamera k = podium_camera(p, 0);
  // A streak 60 cm long across the view in front of the podium, in the air.
  const Vec3 von = k.blickpunkt + Vec3{-0.3f, 0, -1.5f}, bis = k.blickpunkt + Vec3{0.3f, 0, -1.5f};
  const Sekt sekt = build_champagne(*geraet_, *buehne_, p, 1000);
  const std::vector<Vec3> punkte = line(von, bis);
  ASSERT_LT(punkte.size(), 1000u);
  const auto ohne = without();
  const auto bild = with_champagne(sekt, packed(p, punkte));
  keep(bild, "sekt_strich.png");
  EXPECT_FALSE(gpu_error().has_value());

  // Along the line the picture changed; far from it nothing did.
  int getroffen = 0;
  for (float f : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    const auto [x, y] = at(k, von + f * (bis - von));
    getroffen += changed_pixels(bild, ohne, x - 1, y - 1, x + 2, y + 2, 3) > 0 ? 1 : 0;
  }
  EXPECT_EQ(getroffen, 5);
  const auto [x0, y0] = at(k, von);
  const auto [x1, y1] = at(k, bis);
  const std::uint32_t rand = 12;
  EXPECT_EQ(changed_pixels(bild, ohne, 0, 0, SZENEN_BREITE, std::min(y0, y1) - rand, 3), 0);
  EXPECT_EQ(changed_pixels(bild, ohne, 0, std::max(y0, y1) + rand, SZENEN_BREITE, SZENEN_HOEHE, 3), 0);
  EXPECT_EQ(changed_pixels(bild, ohne, std::max(x0, x1) + rand, 0, SZENEN_BREITE, SZENEN_HOEHE, 3), 0);
}

TEST_F(ChampagneOnGpu, HiddenOrOutsideDropletsLeaveThePictureAsItIs) {
  const Vec3 p = podium();
  const Kamera k = podium_camera(p, 0);
  const Sekt sekt = build_champagne(*geraet_, *buehne_, p, 1000);
  const auto ohne = without();
  struct Fall {
    const char* was;
    std::vector<Vec3> punkte;
  };
  const Vec3 mitte = k.blickpunkt + Vec3{0, 0, -1.5f};
  // Under the ground in front of the camera; outside the packing cube (packed as 0).
  const Fall faelle[] = {
      {"under the ground", line(Vec3{mitte.x - 0.3f, -0.3f, mitte.z}, Vec3{mitte.x + 0.3f, -0.3f, mitte.z})},
      {"outside the cube", line(mitte + Vec3{0, 0, -40}, mitte + Vec3{0.6f, 0, -40})}};
  for (const Fall& f : faelle) {
    const std::vector<std::uint64_t> tropfen = packed(p, f.punkte);
    EXPECT_EQ(with_champagne(sekt, tropfen), ohne) << f.was;
  }
  EXPECT_EQ(packed(p, faelle[1].punkte), std::vector<std::uint64_t>(faelle[1].punkte.size(), 0));
  // No droplet to draw: nothing of the champagne is recorded.
  EXPECT_EQ(with_champagne(sekt, {}), ohne);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
