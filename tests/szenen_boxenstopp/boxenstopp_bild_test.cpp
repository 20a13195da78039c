// The pit stop on llvmpipe: built without a validation error, its frames read back at fixed
// times, with the crew at the car while it stands in the box.
#include <gtest/gtest.h>

#include "szenen/boxenstopp/boxenstopp.h"
#include "szenen/boxenstopp/boxenstopp_mannschaft.h"
#include "szenen/boxenstopp/boxenstopp_posen.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/figuren/haltung.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

class PitStopOnGpu : public SceneOnSoftwareGpu {
 protected:
  // The stage alone as the scene sets it up at t: car and world, no crew, no equipment.
  std::vector<std::uint8_t> stage_without_crew(const Boxenstopp& szene, float t) {
    return render_stage(
        [&](Buehne& b) {
          const BoxenWagen w = szene.ablauf().car(t);
          write_car_frame(b, w.jetzt, w.vorher, Lichter{{1, 1, 1, w.jetzt.lichter[3]}, {0, 0.55f, 0, 0}});
          fill_world_uniform(b, szene.ablauf().frame_settings(t, w.jetzt, 0));
        },
        1);
  }
};

TEST_F(PitStopOnGpu, TheCrewChangesTheWheelsAtTheCarWhileItStands) {
  Boxenstopp szene(*geraet_, *buehne_, world(), reduced(0.02f));
  EXPECT_EQ(szene.szenen_info().name, "boxenstopp");
  EXPECT_EQ(szene.describe(), "ohne Raytracing (die Karte hat keine Ray Queries); Fluss im Schlauch fuer 1500 MB/s");

  const float stand = 6.0f;  // corners 0 and 2 mid-change, on the camera's side
  const auto bild = render(szene, stand);
  keep(bild, "boxenstopp_60.png");
  EXPECT_FALSE(gpu_error().has_value());

  // The figures' vertices as written: each wheel man by his corner's wheel.
  const Fahrt& fahrt = szene.ablauf().fahrt();
  const WagenZustand wagen = pit_car_state(fahrt, stand);
  const Figuren& crew = szene.crew();
  ASSERT_EQ(crew.anzahl, MANNSCHAFT);
  for (std::size_t i = 0; i < RAEDER; ++i) {
    Vec3 mitte{};
    const std::size_t v = crew.ecken_je_figur;
    for (std::size_t k = i * v; k < (i + 1) * v; ++k) mitte = mitte + (1.0f / v) * crew.ecken[k].ort;
    const Vec3 rad = wagen.raeder[i].mitte;
    EXPECT_LT(std::hypot(mitte.x - rad.x, mitte.z - rad.z), 1.3f) << "wheel man " << i;
    EXPECT_GT(mitte.y, 0.2f) << "wheel man " << i;
  }

  // On screen: the helmets of the two wheel men facing the camera stand where the stage alone
  // shows the car or the pit lane.
  const auto ohne = stage_without_crew(szene, stand);
  const Kamera kamera = pit_camera(fahrt, stand);
  const BoxenPosen posen = pit_stop_poses(fahrt, stand);
  for (const std::size_t i : {0u, 2u}) {
    const auto [x, y] = at(kamera, skeleton_of(posen.figuren[i]).kopf);
    ASSERT_TRUE(x >= 6 && y >= 6 && x + 6 < SZENEN_BREITE && y + 6 < SZENEN_HOEHE)
        << "wheel man " << i << " off screen";
    EXPECT_GT(changed_pixels(bild, ohne, x - 5, y - 5, x + 6, y + 6, 20), 40) << "wheel man " << i;
  }

  // Arriving, and leaving with the crew standing back; the same time again gives the same picture.
  for (const float t : {1.5f, 12.0f})
    keep(render(szene, t), "boxenstopp_" + std::to_string(static_cast<int>(t * 10)) + ".png");
  EXPECT_EQ(render(szene, stand), bild);
  EXPECT_FALSE(gpu_error().has_value());
}

}  // namespace
}  // namespace quorvalen
