// The jet scene on llvmpipe at reduced settings: it builds and draws without a GPU error, its
// timed frame writes both measured passes, and frames read back at fixed times show the jet, the
// afterburner's glow, the sparks and the flares where they fly. Pictures: test-bilder/jet_*.png.
#include <gtest/gtest.h>

#include <cmath>

#include "szenen/geraet/zeitmessung.h"
#include "szenen/jet/fackeln.h"
#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/flug.h"
#include "szenen/jet/jet.h"
#include "szenen/jet/jet_aufnahme.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

// One step per ray; `funken` x 600,000 sparks.
Einstellung small_load(float funken) {
  Einstellung e;
  e.faktoren = {1.0f / 32, funken, 1, 1};
  return e;
}

float half_to_float(std::uint16_t h) {
  const int e = (h >> 10) & 31;
  const float m = static_cast<float>(h & 1023);
  const float v = e == 0 ? m * 0x1p-24f : std::ldexp(1.0f + m / 1024.0f, e - 15);
  return (h & 0x8000) ? -v : v;
}

int luminance(std::array<std::uint8_t, 3> p) { return (2 * p[0] + 5 * p[1] + p[2]) / 8; }

class JetOnSoftwareGpu : public SceneOnSoftwareGpu {
 protected:
  std::array<std::uint8_t, 3> pixel(const std::vector<std::uint8_t>& bild, float t, Vec3 p) const {
    const auto [x, y] = at(jet_camera(t), p);
    return pixel_at(bild, x, y, SZENEN_BREITE, SZENEN_HOEHE);
  }

  // 32 x 32 linear colours of the stage's picture (2560 x 1440) from (x0, y0), rows from the top.
  std::vector<std::array<float, 3>> picture_crop(std::uint32_t x0, std::uint32_t y0) {
    const gpu::Device& device = *geraet_->device;
    const gpu::Buffer lesen =
        device.create_buffer("ausschnitt", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, 32 * 32 * 8);
    gpu::CommandEncoder encoder = device.create_encoder();
    WGPUTexelCopyTextureInfo quelle{};
    quelle.texture = buehne_->farbe.get();
    quelle.origin = {x0, y0, 0};
    quelle.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferInfo ziel{};
    ziel.layout.bytesPerRow = 32 * 8;
    ziel.layout.rowsPerImage = 32;
    ziel.buffer = lesen.get();
    WGPUExtent3D groesse{32, 32, 1};
    wgpu().wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &quelle, &ziel, &groesse);
    device.submit(gpu::finish(encoder));
    const auto bytes = device.read_mapped(lesen.get(), 0, 32 * 32 * 8).value_or(std::vector<std::uint8_t>{});
    std::vector<std::array<float, 3>> farben;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      std::array<float, 3> c{};
      for (int k = 0; k < 3; ++k)
        c[k] = half_to_float(static_cast<std::uint16_t>(bytes[i + 2 * k] | bytes[i + 2 * k + 1] << 8));
      farben.push_back(c);
    }
    return farben;
  }

  bool inside(float t, Vec3 p, std::uint32_t rand) const {
    const auto [x, y] = at(jet_camera(t), p);
    return x >= rand && y >= rand && x + rand < SZENEN_BREITE && y + rand < SZENEN_HOEHE;
  }
};

TEST(JetCounts, SparksFoldIntoRowsOfWorkgroups) {
  using A = std::array<std::uint32_t, 2>;
  EXPECT_EQ(spark_workgroups(600000), (A{9375, 1}));
  EXPECT_EQ(spark_workgroups(1), (A{1, 1}));
  EXPECT_EQ(spark_workgroups(65535 * 64), (A{65535, 1}));
  EXPECT_EQ(spark_workgroups(65535 * 64 + 1), (A{65535, 2}));
  EXPECT_EQ(spark_workgroups(4294967295u), (A{65535, 1025}));
}

TEST_F(JetOnSoftwareGpu, CountsFollowTheSettings) {
  const Jet voll(*geraet_, *buehne_, Einstellung{});
  EXPECT_EQ(voll.describe(), "rauch: 32 Schritte je Strahl; funken: 600000 Funken mit je 48 Spurproben");
  EXPECT_EQ(voll.szenen_info().name, "jet");
  Einstellung e;
  e.faktoren = {0.5f, 0.25f, 1, 1};
  e.last = 0.5f;
  const Jet klein(*geraet_, *buehne_, e);
  EXPECT_EQ(klein.steps(), 8u);
  EXPECT_EQ(klein.sparks(), 75000u);
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(JetOnSoftwareGpu, TimedFrameWritesBothPassesAndTheStage) {
  Jet jet(*geraet_, *buehne_, small_load(0.01f));
  ASSERT_TRUE(geraet_->timestamps);
  ZeitstempelStand stand = make_timestamp_state(*geraet_);
  jet.record_frame(frame_target(&stand), 4.4f);
  const auto zeiten = read_pass_times(stand, *geraet_, 3, 0, std::nullopt);
  ASSERT_EQ(zeiten.size(), 3u);
  for (const auto& ms : zeiten) EXPECT_TRUE(ms.has_value() && *ms > 0);
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(JetOnSoftwareGpu, FramesShowTheJetItsGlowTheSparksAndTheFlares) {
  Jet jet(*geraet_, *buehne_, small_load(0.05f));
  Jet ohne_funken(*geraet_, *buehne_, small_load(0));
  for (const float t : {2.6f, 4.6f}) {
    const auto bild = render(jet, t);
    ASSERT_FALSE(bild.empty());
    const std::optional<std::string> fehler = gpu_error();
    EXPECT_FALSE(fehler.has_value()) << *fehler;
    keep(bild, "jet_" + std::to_string(static_cast<int>(t * 10)) + ".png");
    const JetLage j = jet_pose(t);

    // The afterburner's glow behind the nozzles, white to orange.
    ASSERT_TRUE(inside(t, j.ort, 8)) << t;
    const auto glut = pixel(bild, t, nozzle_point(j) - 1.5f * j.vor);
    EXPECT_GT(luminance(glut), 220) << t;
    EXPECT_GE(glut[0] + 10, glut[2]) << t;
    // In the picture before the final pass: the flames' white-blue core over the orange light
    // that the afterburner throws on the trail (blue at most a sixth of red there).
    const auto [fx, fy] = project(jet_camera(t), nozzle_point(j) - 1.0f * j.vor, FARBE_BREITE, FARBE_HOEHE);
    const auto linear = picture_crop(fx - 16, fy - 16);
    float blau = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -6; dx <= 0; ++dx) {
        const auto c = linear[static_cast<std::size_t>((16 + dy) * 32 + 16 + dx)];
        blau = std::max(blau, c[2] / std::max(c[0], 1e-3f));
      }
    }
    EXPECT_GT(blau, 0.2f) << "no flame behind the nozzles at t=" << t;
    if (t < JET_STEIGEN_AB) {
      // Seen from the side in level flight: the black jet against the sky above it, and no glow
      // ahead of it.
      EXPECT_LT(luminance(pixel(bild, t, j.ort)) + 50, luminance(pixel(bild, t, j.ort + 6.0f * j.oben)));
      EXPECT_LT(luminance(pixel(bild, t, j.ort + 16.0f * j.vor)), 200);
    }

    // The burning flares' heads.
    int koepfe = 0;
    for (const Fackel& f : launch_flares()) {
      const float alter = t - f.start[3];
      if (flare_lamp_weight(f, alter) < 0.5f) continue;
      const Vec3 kopf = flare_position(f, alter);
      if (!inside(t, kopf, 2)) continue;
      ++koepfe;
      EXPECT_GT(luminance(pixel(bild, t, kopf)), 200) << "flare at " << kopf.x << "," << kopf.y;
    }
    EXPECT_EQ(koepfe > 0, t > 4) << t;

    // The sparks alone: the same frame with one spark. Every young burst in view is a cloud
    // of sparks around its centre.
    const auto ohne = render(ohne_funken, t);
    int junge = 0;
    for (const Ausbruch& b : burst_slots(t)) {
      const float alter = t - b.mitte[3];
      const Vec3 mitte{b.mitte[0], b.mitte[1], b.mitte[2]};
      if (alter < 0.2f || alter > 0.9f || !inside(t, mitte, 30)) continue;
      ++junge;
      const auto [x, y] = at(jet_camera(t), mitte);
      EXPECT_GT(changed_pixels(bild, ohne, x - 30, y - 30, x + 30, y + 30, 40), 40) << "burst at " << x << "," << y;
    }
    EXPECT_GT(junge, 0) << t;
  }
  // Where no burst has been, the sky carries no sparks: the top left corner at 2.6 s.
  const auto bild = render(jet, 2.6f);
  const auto ohne = render(ohne_funken, 2.6f);
  EXPECT_EQ(changed_pixels(bild, ohne, 0, 0, 40, 30, 40), 0);
}

}  // namespace
}  // namespace quorvalen
