/*
 * Gives each test the world shared by the whole process, a fresh stage built on the software
 * device and an RGBA8 output picture of SZENEN_BREITE by SZENEN_HOEHE. Frames are encoded into
 * frame_target(), which always points at that one output, and read back as bytes. render draws a
 * whole scene; render_stage draws only the stage and final passes. car_shown weighs a scene's
 * picture against two stage pictures, one with the car and one without. The free helpers compare
 * pictures by their largest colour-channel difference.
 */
#include "szenen_gemeinsam/szenen_fixture.h"

#include <gtest/gtest.h>

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehnen_bild.h"

namespace quorvalen {

// The base SetUp has to run first so that device() has something to return; an ASSERT here ends
// SetUp early, and the stage is never built without a device.
void SceneOnSoftwareGpu::SetUp() {
  SoftwareSceneGpu::SetUp();
  geraet_ = device();
  ASSERT_TRUE(geraet_);
  buehne_ = std::make_unique<Buehne>(build_stage(*geraet_, world()));
  ausgabe_ = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm, SZENEN_BREITE, SZENEN_HOEHE);
}

// A static local is built on the first call and shared by every later test. A failed build throws
// because the initialiser cannot return an error; since that initialisation did not complete, the
// next call tries again.
const WorldAssets& SceneOnSoftwareGpu::world() {
  static const WorldAssets welt = [] {
    auto w = build_world_assets();
    if (!w.ok()) throw std::runtime_error(w.fehler());
    return std::move(w.wert());
  }();
  return welt;
}

// Only the load share is set; every other setting keeps its default.
Einstellung SceneOnSoftwareGpu::reduced(float anteil) {
  Einstellung e;
  e.last = anteil;
  return e;
}

// Every target draws into the same output view, so each frame overwrites the one read before it.
Bildziel SceneOnSoftwareGpu::frame_target(ZeitstempelStand* zeitstempel) {
  return Bildziel{ausgabe_.sicht.get(), WGPUTextureFormat_RGBA8Unorm, SZENEN_BREITE, SZENEN_HOEHE, *geraet_, *buehne_,
                  zeitstempel};
}

std::vector<std::uint8_t> SceneOnSoftwareGpu::render(Szene& szene, float t) {
  szene.record_frame(frame_target(), t);
  return read_output(*geraet_->device, ausgabe_);
}

std::vector<std::uint8_t> SceneOnSoftwareGpu::render_stage(const std::function<void(Buehne&)>& vorbereiten,
                                                           std::uint32_t n, bool wagen) {
  // The preparation runs before anything is encoded, so its writes to the car and the world
  // uniform are what this frame uses.
  vorbereiten(*buehne_);
  BuehnenBild bild;
  bild.wagen = wagen;
  encode_stage_frame(frame_target(), n, bild);
  encode_final_pass(frame_target(), n);
  return read_output(*geraet_->device, ausgabe_);
}

double SceneOnSoftwareGpu::car_shown(const std::vector<std::uint8_t>& szene,
                                     const std::function<void(Buehne&)>& vorbereiten) {
  const auto mit = render_stage(vorbereiten, 0, true);
  const auto ohne = render_stage(vorbereiten, 0, false);
  // A pixel counts as car where the two stage pictures differ by more than 40. It counts as nearer
  // where the scene is strictly closer to the picture with the car. For example, 270 nearer out of
  // 300 car pixels gives 0.9.
  int wagen = 0, naeher = 0;
  for (std::uint32_t y = 0; y < SZENEN_HOEHE; ++y) {
    for (std::uint32_t x = 0; x < SZENEN_BREITE; ++x) {
      if (difference_at(mit, ohne, {x, y}) <= 40) continue;
      ++wagen;
      naeher += difference_at(szene, mit, {x, y}) < difference_at(szene, ohne, {x, y}) ? 1 : 0;
    }
  }
  EXPECT_GE(wagen, 200) << "the car is (nearly) out of the picture";
  // The failed expectation above does not stop the test, so the zero check keeps an empty car from
  // dividing by zero.
  return wagen == 0 ? 0.0 : static_cast<double>(naeher) / wagen;
}

std::optional<std::string> SceneOnSoftwareGpu::gpu_error() {
  // Waiting for the queue to go idle lets errors from work already submitted be reported before
  // they are taken.
  geraet_->device->wait_idle();
  return take_gpu_error(*geraet_);
}

int difference_at(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                  std::pair<std::uint32_t, std::uint32_t> at, std::uint32_t breite, std::uint32_t hoehe) {
  const auto p = pixel_at(a, at.first, at.second, breite, hoehe);
  const auto q = pixel_at(b, at.first, at.second, breite, hoehe);
  int d = 0;
  // Alpha is ignored. For example, p = (10, 200, 30) and q = (15, 180, 30) give 20.
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(p[c]) - int(q[c])));
  return d;
}

int changed_pixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t x0,
                   std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, int schwelle) {
  int n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) n += difference_at(a, b, {x, y}) > schwelle ? 1 : 0;
  return n;
}

}  // namespace quorvalen
