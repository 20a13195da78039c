// The finish scene: the car's drive, the camera and the confetti uniform on the processor; the
// frames on llvmpipe with a twentieth of the pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/ziel/ziel.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

const ZielAblauf& ablauf() {
  static const ZielAblauf a(SceneOnSoftwareGpu::world().car);
  return a;
}

TEST(FinishDrive, TheCarPassesTheLineAtTwoSecondsAndTheCameraTurnsToTheCarpet) {
  struct Fall {
    float t, wagen_x;
  };
  for (const Fall f : {Fall{0, -34}, Fall{2, 0}, Fall{7, 85}})
    EXPECT_NEAR(ablauf().car(f.t).aufbau[12], f.wagen_x, 1e-4f);
  // Until 2.2 s the camera follows the point 1.5 m ahead of the car; from 3.4 s it looks at the
  // carpet behind it.
  EXPECT_NEAR(ablauf().camera(1).blickpunkt.x, 17 - 32.5f, 1e-4f);
  EXPECT_NEAR(ablauf().camera(3.4f).blickpunkt.x, -3, 1e-4f);
  EXPECT_EQ(ablauf().camera(0).auge, (Vec3{13.5f, 0.95f, 5.2f}));
  EXPECT_EQ(ablauf().camera(0).sichtwinkel, 38);
  const Aufnahme a = ablauf().frame_settings(1);
  EXPECT_TRUE(a.lampen.empty());
  EXPECT_EQ(a.gummi[0].art[0], 0);
  EXPECT_EQ(a.kamera_vorher, ablauf().camera(1 - 1.0f / 60));
}

TEST(FinishDrive, TheConfettiUniformCarriesTheCarAndTheCarpet) {
  const WagenModell& wagen = SceneOnSoftwareGpu::world().car;
  const KonfettiWerte w = ablauf().confetti_values(2.5f, 18000000);
  const float nase = wagen.teile[0].kasten_max.z, heck = wagen.teile[0].kasten_min.z;
  EXPECT_EQ(w.zeit, (Vec4f{2.5f, 0, nase - 34, 17}));
  EXPECT_EQ(w.wagen, (Vec4f{-1, 7, 12, 1.15f}));
  EXPECT_FLOAT_EQ(w.masse[0], nase - heck);
  EXPECT_FLOAT_EQ(w.masse[1], 0.5f * std::abs(wagen.teile[1].drehpunkt.x - wagen.teile[2].drehpunkt.x));
  EXPECT_FLOAT_EQ(w.masse[2], nase - wagen.teile[1].drehpunkt.z);
  EXPECT_FLOAT_EQ(w.masse[3], nase - wagen.teile[3].drehpunkt.z);
  EXPECT_GT(w.masse[3], w.masse[2]);
  EXPECT_EQ(w.luft_lo[3], 1);
  EXPECT_EQ(w.luft_hi[3], 0.014f);
  EXPECT_EQ(w.boden, (Vec4f{-130, -8.6f, 60, 7.6f}));
  EXPECT_EQ(w.kanone_a, (Vec4f{}));
  EXPECT_EQ(w.boden_hoehe, (Vec4f{}));
  EXPECT_EQ(w.stapel, (std::array<std::uint32_t, 4>{16384, 18000000, 0, 0}));
}

class FinishOnGpu : public SceneOnSoftwareGpu {
 protected:
  std::vector<std::uint8_t> without_confetti(float t) {
    return render_stage(
        [&](Buehne& b) {
          write_car_frame(b, ablauf().car(t), ablauf().car(t), Lichter{{1, 1, 1, 0}, {0, 0.55f, 0, 0}});
          fill_world_uniform(b, ablauf().frame_settings(t));
        },
        1);
  }

  // Changed pixels above the horizon: rays there never reach the ground, so what changed
  // there are pieces in the air.
  int pieces_in_the_air(const std::vector<std::uint8_t>& bild, const std::vector<std::uint8_t>& ohne, float t) {
    const Kamera k = ablauf().camera(t);
    const Vec3 blick = normalize_or(Vec3{k.blickpunkt.x - k.auge.x, 0, k.blickpunkt.z - k.auge.z}, {1, 0, 0});
    const std::uint32_t horizont = at(k, k.auge + 2000.0f * blick).second;
    return changed_pixels(bild, ohne, 0, 0, SZENEN_BREITE, std::min(horizont, SZENEN_HOEHE), 6);
  }

  // Changed pixels around the ground 6 m ahead of the camera, on the carpet.
  int carpet_pixels(const std::vector<std::uint8_t>& bild, const std::vector<std::uint8_t>& ohne, float t) {
    const Kamera k = ablauf().camera(t);
    const Vec3 blick = normalize_or(Vec3{k.blickpunkt.x - k.auge.x, 0, k.blickpunkt.z - k.auge.z}, {1, 0, 0});
    const auto [x, y] = at(k, Vec3{k.auge.x, 0, k.auge.z} + 6.0f * blick);
    return changed_pixels(bild, ohne, x - 30, y - 15, x + 30, y + 15, 6);
  }
};

TEST_F(FinishOnGpu, TheCarpetLiesFlatThenTheWakeLiftsItAndItFalls) {
  Ziel voll(*geraet_, *buehne_, world(), Einstellung{});
  EXPECT_EQ(voll.describe(), "konfetti: 18000000 Schnipsel");
  EXPECT_EQ(voll.szenen_info().name, "ziel");

  Ziel szene(*geraet_, *buehne_, world(), reduced(0.05f));
  EXPECT_EQ(szene.pieces(), 900000u);
  struct Fall {
    float t;
    int in_der_luft_mindestens, in_der_luft_hoechstens;
  };
  // 0.5 s: the car comes from far down the straight, only behind it do pieces fly; 2.4 s: it
  // has passed the camera and its wake whirls the pieces in front of it; 5 s: they hang in
  // the air and come down again; 6.9 s, at the end: most have settled.
  std::map<float, int> in_der_luft;
  for (const Fall f : {Fall{0.5f, 0, 150}, Fall{2.4f, 150, 100000}, Fall{5.0f, 150, 100000}, Fall{6.9f, 0, 100000}}) {
    const auto bild = render(szene, f.t);
    keep(bild, "ziel_" + std::to_string(static_cast<int>(f.t * 10)) + ".png");
    const auto ohne = without_confetti(f.t);
    const int luft = pieces_in_the_air(bild, ohne, f.t);
    in_der_luft[f.t] = luft;
    EXPECT_GE(luft, f.in_der_luft_mindestens) << "t = " << f.t;
    EXPECT_LE(luft, f.in_der_luft_hoechstens) << "t = " << f.t;
    // The carpet covers the asphalt in front of the camera.
    EXPECT_GT(carpet_pixels(bild, ohne, f.t), 40) << "no carpet, t = " << f.t;
  }
  EXPECT_LT(2 * in_der_luft[6.9f], in_der_luft[5.0f]) << "the confetti does not come down";
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
