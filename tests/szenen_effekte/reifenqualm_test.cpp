// Tyre smoke and dust over the probe stage: when a cloud is there, what colour it has, and
// that the scene in front of it hides it.
#include <gtest/gtest.h>

#include "effekt_fixture.h"
#include "szenen/effekte/reifenqualm.h"

namespace quorvalen {
namespace {

// Born at t = 1 s, lives 2 s, does not grow and covers fully at its centre.
Woelkchen cloud_at(Vec3 p, float groesse = 1.2f) { return {{p.x, p.y, p.z, 1}, {0, 0, 0, 2}, {groesse, 0, 1, 0.25f}}; }

// Between the camera and the car, over the asphalt.
const Vec3 VORN{3, 0.6f, 1.5f};
// Right behind the car as the camera sees it, small enough for the body to hide it.
const Vec3 HINTER_DEM_WAGEN{-1.6f, 0.5f, -2.6f};

class TyreSmoke : public EffectOnStage {
 protected:
  std::vector<std::uint8_t> with_smoke(const QualmSatz& satz, float t) {
    return render([&] { draw_tyre_smoke(satz, *geraet_, *buehne_, t, 2.2f, {}); });
  }
};

TEST_F(TyreSmoke, ACloudShowsOnlyDuringItsLifeAndBehindTheCarNotAtAll) {
  const std::vector<Woelkchen> wolken{cloud_at(VORN), cloud_at(HINTER_DEM_WAGEN, 0.3f)};
  const QualmSatz satz = build_tyre_smoke(*geraet_, *buehne_, wolken);
  EXPECT_EQ(satz.anzahl, 2u);
  const auto ohne = render();
  // The cloud rises by about 0.25 m in its first second.
  const auto vorn = at(VORN + Vec3{0, 0.15f, 0}), hinten = at(HINTER_DEM_WAGEN);
  struct Fall {
    float t;
    bool sichtbar;
  };
  for (const Fall fall :
       {Fall{0.5f, false}, Fall{1.0f, false}, Fall{1.5f, true}, Fall{2.0f, true}, Fall{3.1f, false}}) {
    const auto bild = with_smoke(satz, fall.t);
    if (fall.t == 1.5f) keep(bild, "reifenqualm.png");
    EXPECT_EQ(difference_at(bild, ohne, vorn) > 20, fall.sichtbar) << "t = " << fall.t;
    EXPECT_LE(difference_at(bild, ohne, hinten), 1) << "the car hides the cloud behind it, t = " << fall.t;
  }
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(TyreSmoke, DustIsWarmerThanSmoke) {
  const std::vector<Woelkchen> wolken{cloud_at(VORN)};
  QualmSatz satz = build_tyre_smoke(*geraet_, *buehne_, wolken);
  const auto ort = at(VORN);
  const auto rauch = pixel_at(with_smoke(satz, 1.5f), ort.first, ort.second, SZENEN_BREITE, SZENEN_HOEHE);
  satz.staub = 1;
  const auto bild = with_smoke(satz, 1.5f);
  keep(bild, "staub.png");
  const auto staub = pixel_at(bild, ort.first, ort.second, SZENEN_BREITE, SZENEN_HOEHE);
  // Under the same sky and sun the dust is the warmer of the two.
  const int rauch_waerme = int(rauch[0]) - int(rauch[2]), staub_waerme = int(staub[0]) - int(staub[2]);
  EXPECT_GT(staub_waerme, rauch_waerme + 15) << rauch_waerme << " " << staub_waerme;
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(TyreSmoke, ACloudBornUnderTheGroundStaysAboveIt) {
  const std::vector<Woelkchen> wolken{cloud_at({VORN.x, -3, VORN.z})};
  const QualmSatz satz = build_tyre_smoke(*geraet_, *buehne_, wolken);
  const auto ohne = render();
  // Its centre at 0.35 of its size above the ground.
  EXPECT_GT(difference_at(with_smoke(satz, 1.5f), ohne, at({VORN.x, 0.42f, VORN.z})), 20);
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(TyreSmoke, WithoutCloudsThePictureStaysAsItWas) {
  const QualmSatz satz = build_tyre_smoke(*geraet_, *buehne_, {});
  EXPECT_EQ(satz.anzahl, 0u);
  EXPECT_EQ(with_smoke(satz, 1.5f), render());
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
