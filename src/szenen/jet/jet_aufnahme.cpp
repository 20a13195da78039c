#include "szenen/jet/jet_aufnahme.h"

#include <algorithm>
#include <numeric>

#include "szenen/buehne/szenen_bild.h"
#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/flug.h"

namespace quorvalen {
namespace {

constexpr float PUNKTLICHT = -2.0f;  // cosine of the half cone that marks a point light
constexpr Vec4f NACH_UNTEN{0, -1, 0, 0.1f};

// The end of the blue hour: a low reddish sun below the clouds, stars, a little fog.
// clang-format off
constexpr Wetter NACHTHIMMEL{0.8f,  -100.0f, 0.55f, {1.0f, 0.42f, 0.18f}, {0.012f, 0.028f, 0.095f}, {0.42f, 0.2f, 0.13f},
                             {0.02f, 0.022f, 0.032f}, {0.07f, 0.07f, 0.11f}, 0.0007f, 0.25f, 0.8f, 1.15f};
// clang-format on

Lampe point_lamp(Vec3 ort, float reichweite, Vec3 farbe) {
  return {{ort.x, ort.y, ort.z, reichweite}, {farbe.x, farbe.y, farbe.z, PUNKTLICHT}, NACH_UNTEN};
}

void add_burst_lamps(Lampenliste& lampen, float t) {
  const std::array<Ausbruch, PLAETZE> slots = burst_slots(t);
  std::array<float, PLAETZE> hell{};
  for (std::size_t k = 0; k < PLAETZE; ++k) hell[k] = burst_lamp_brightness(t - slots[k].mitte[3]);
  std::array<std::size_t, PLAETZE> reihe{};
  std::iota(reihe.begin(), reihe.end(), 0);
  // Brightest first; equal values keep the lower slot first. Only the two lamps are needed, and
  // a stable sort would ask for a buffer every frame.
  std::partial_sort(reihe.begin(), reihe.begin() + 2, reihe.end(),
                    [&](std::size_t a, std::size_t b) { return hell[a] > hell[b] || (hell[a] == hell[b] && a < b); });
  for (std::size_t i = 0; i < 2; ++i) {
    const Ausbruch& a = slots[reihe[i]];
    const float h = 400.0f * hell[reihe[i]];
    lampen.push_back(
        point_lamp({a.mitte[0], a.mitte[1], a.mitte[2]}, 380, {h * a.farbe[0], h * a.farbe[1], h * a.farbe[2]}));
  }
}

void add_flare_lamp(Lampenliste& lampen, float t, const std::array<Fackel, FACKELN>& fackeln) {
  float summe = 0;
  Vec3 mitte{};
  for (const Fackel& f : fackeln) {
    const float alter = t - f.start[3];
    const float w = flare_lamp_weight(f, alter);
    if (w <= 0) continue;
    summe += w;
    mitte = mitte + w * flare_position(f, alter);
  }
  if (summe > 0) lampen.push_back(point_lamp((1.0f / summe) * mitte, 260, (70.0f * summe) * Vec3{1, 0.78f, 0.52f}));
}

}  // namespace

Kamera jet_camera(float t) {
  const float jet_x = jet_pose(t).ort.x;
  return {
      {0.3f * t - 12.0f, 1.6f, 22.0f}, {std::clamp(0.35f * jet_x, -90.0f, 110.0f), 52.0f + 2.5f * t, -80.0f}, 56.0f};
}

Lampenliste jet_lamps(float t, const std::array<Fackel, FACKELN>& fackeln) {
  Lampenliste lampen;
  const JetLage jet = jet_pose(t);
  const float a = afterburner_strength(t);
  lampen.push_back(point_lamp(nozzle_point(jet) - 2.0f * jet.vor, 420, a * Vec3{250.0f, 112.5f, 30.0f}));
  add_burst_lamps(lampen, t);
  for (const float x : {-60.0f, 0.0f, 60.0f, 120.0f}) {
    lampen.push_back(
        {{x, 26.5f, -12.5f, 80}, {70, 64.4f, 56, 0.73168886f}, {0.11914522f, -0.79430145f, 0.59572607f, 0.12f}});
  }
  add_flare_lamp(lampen, t, fackeln);
  return lampen;
}

Aufnahme jet_frame(float t, const std::array<Fackel, FACKELN>& fackeln) {
  Aufnahme a = camera_frame(NACHTHIMMEL, t, jet_camera);
  a.lampen = jet_lamps(t, fackeln);
  a.szene = {0, 0, 0, afterburner_strength(t)};  // the nozzles glow with the afterburner
  a.schatten_mitte = {0, 0, -20};
  a.schatten_halbe_groesse = 60;
  a.szene2 = {1, 0, 0};  // floodlights glow on the track, start lights off
  return a;
}

}  // namespace quorvalen
