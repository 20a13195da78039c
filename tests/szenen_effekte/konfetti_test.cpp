// Confetti over the probe stage: the instance count of the draw, the carpet lying flat until
// the car comes, the cannon shooting at its time, and the same picture for the same time.
#include <gtest/gtest.h>

#include "effekt_fixture.h"
#include "szenen/effekte/konfetti.h"

namespace quorvalen {
namespace {

TEST(ConfettiInstances, OneInstanceForEveryBegunBatch) {
  struct Fall {
    std::uint32_t schnipsel, instanzen;
  };
  for (const Fall f :
       {Fall{0, 0}, Fall{1, 1}, Fall{16384, 1}, Fall{16385, 2}, Fall{18000000, 1099}, Fall{4294967295u, 262144}}) {
    EXPECT_EQ(confetti_instances(f.schnipsel), f.instanzen) << f.schnipsel;
  }
}

// A carpet of 2 x 4 m on the asphalt between the camera and the car.
constexpr float TEPPICH_X0 = 1.5f, TEPPICH_X1 = 4.5f, TEPPICH_Z0 = 0.5f, TEPPICH_Z1 = 2.5f;

class Confetti : public EffectOnStage {
 protected:
  std::vector<std::uint8_t> with_confetti(const KonfettiSatz& satz, const KonfettiWerte& werte) {
    return render([&] {
      wgpu().wgpuQueueWriteBuffer(buehne_->queue, satz.werte.get(), 0, &werte, sizeof(werte));
      encode_confetti_pass(satz, frame_target(), nullptr);
    });
  }

  static KonfettiWerte carpet(float t, float nase_bei_null, std::uint32_t n) {
    KonfettiWerte w{};
    w.zeit = {t, 0, nase_bei_null, 17};
    w.wagen = {1.5f, 7, 12, 1.15f};
    w.masse = {4.4f, 0.95f, 0.7f, 3.6f};
    w.luft_lo = {0, 0, 0, 1};
    w.luft_hi = {0, 0, 0, 0.014f};
    w.boden = {TEPPICH_X0, TEPPICH_Z0, TEPPICH_X1, TEPPICH_Z1};
    w.stapel = {KONFETTI_STAPEL, n, 0, 0};
    return w;
  }

  // Pixels of the carpet's middle that differ from the picture without confetti.
  int changed_in_carpet(const std::vector<std::uint8_t>& bild, const std::vector<std::uint8_t>& ohne) {
    int geaendert = 0;
    for (float x = TEPPICH_X0 + 0.5f; x < TEPPICH_X1 - 0.4f; x += 0.25f) {
      for (float z = TEPPICH_Z0 + 0.4f; z < TEPPICH_Z1 - 0.3f; z += 0.25f) {
        if (difference_at(bild, ohne, at({x, 0, z})) > 12) ++geaendert;
      }
    }
    return geaendert;
  }
};

TEST_F(Confetti, TheCarpetLiesFlatOnTheGroundUntilTheCarReachesIt) {
  const std::uint32_t n = 120000;
  const KonfettiSatz satz = build_confetti(*geraet_, *buehne_, n);
  EXPECT_EQ(satz.anzahl, n);
  const auto ohne = render();
  // The car's nose passes the carpet at t = 1 s.
  const auto flach = with_confetti(satz, carpet(0.5f, -17 + TEPPICH_X0, n));
  keep(flach, "konfetti_teppich.png");
  EXPECT_GT(changed_in_carpet(flach, ohne), 25);
  // Nothing of the carpet stands above it.
  const auto ueber = at({3, 1.2f, 1.5f});
  EXPECT_LE(difference_at(flach, ohne, ueber), 1);
  // After the car has passed, pieces whirl in its wake above the carpet.
  const auto aufgewirbelt = with_confetti(satz, carpet(1.7f, -17 + TEPPICH_X0, n));
  keep(aufgewirbelt, "konfetti_wirbel.png");
  int in_der_luft = 0;
  for (float x = TEPPICH_X0; x <= TEPPICH_X1; x += 0.2f) {
    for (float y = 0.3f; y <= 1.5f; y += 0.2f) {
      if (difference_at(aufgewirbelt, ohne, at({x, y, 1.5f})) > 12) ++in_der_luft;
    }
  }
  EXPECT_GT(in_der_luft, 5);
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(Confetti, CannonPiecesAppearOnlyAfterTheShot) {
  const std::uint32_t n = 15000;
  const KonfettiSatz satz = build_confetti(*geraet_, *buehne_, n);
  KonfettiWerte w{};
  w.zeit = {0, 1, 0, 0};
  w.wagen = {0, 0, 0, 1.15f};
  w.luft_hi = {0, 0, 0, 0.05f};
  w.kanone_a = {3, 0.5f, 1.5f, 1.0f};
  w.kanone_b = {3, 0.5f, 1.5f, 1.0f};
  w.ziel_a = {0.3f, 1, 0, 6};
  w.ziel_b = {-0.3f, 1, 0.2f, 6};
  w.stapel = {KONFETTI_STAPEL, n, 0, 0};
  const auto ohne = render();
  w.zeit[0] = 0.9f;
  EXPECT_EQ(with_confetti(satz, w), ohne);
  w.zeit[0] = 1.8f;
  const auto bild = with_confetti(satz, w);
  keep(bild, "konfetti_kanone.png");
  EXPECT_NE(bild, ohne);
  // The same time gives the same picture.
  EXPECT_EQ(with_confetti(satz, w), bild);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
