/*
 * Computes the flares' launch data from the jet's pose at each launch time. It also gives their
 * drag-braked ballistic positions, their lamp weight, and the uniform handed to the shaders.
 * launch_flares yields the fixed array; the other functions are pure functions of that array and
 * the time.
 */
#include "szenen/jet/fackeln.h"

#include <cmath>

#include "szenen/buehne/stage_bilder.h"
#include "szenen/jet/flug.h"

namespace quorvalen {

std::array<Fackel, FACKELN> launch_flares() {
  std::array<Fackel, FACKELN> fackeln{};
  for (std::uint32_t i = 0; i < FACKELN; ++i) {
    const std::uint32_t paar = i / 2;
    const float seite = i % 2 == 0 ? 1.0f : -1.0f;
    // Pairs leave 0.15 s apart starting at 3.95 s, with the two flares of a pair on opposite
    // sides. Each flare gets a small jitter from streu.
    const float start = 3.95f + 0.15f * static_cast<float>(paar) + 0.035f * streu(11 * i + 5);
    const JetLage jet = jet_pose(start);
    // Under the jet's tail, to its side; thrown sideways and down, a little slower than the jet.
    const Vec3 ort = jet.ort - 4.8f * jet.vor - 0.55f * jet.oben + (0.45f * seite) * jet.seite;
    const Vec3 v = (120.0f - (4.0f + 4.0f * streu(11 * i + 3))) * jet.vor +
                   (seite * (10.0f + 8.0f * streu(11 * i + 1))) * jet.seite -
                   (6.0f + 6.0f * streu(11 * i + 2)) * jet.oben;
    const float brenndauer = 2.6f + 0.4f * streu(11 * i + 4);
    fackeln[i] = {{ort.x, ort.y, ort.z, start}, {v.x, v.y, v.z, brenndauer}};
  }
  return fackeln;
}

Vec3 flare_position(const Fackel& f, float alter, float k) {
  const Vec3 g{0, -9.81f, 0};
  const Vec3 v0{f.v0[0], f.v0[1], f.v0[2]};
  const Vec3 start{f.start[0], f.start[1], f.start[2]};
  // This is the closed form of dv/dt = g - k v: p = p0 + (1 - e^(-k t))/k (v0 - g/k) + (t/k) g.
  // Because of the division, k must not be 0.
  return start + ((1.0f - std::exp(-k * alter)) / k) * (v0 - (1.0f / k) * g) + (alter / k) * g;
}

float flare_lamp_weight(const Fackel& f, float alter) {
  const float brenndauer = f.v0[3];
  if (!(alter >= 0 && alter <= brenndauer)) return 0;
  // For example, with a burn time of 2.8 and an age of 2.525, the fade-out argument is (2.525 -
  // 2.25)/0.55 = 0.5. Its smoothstep is 0.5, so the weight is 0.5.
  return smoothstep01(alter / 0.05f) * (1.0f - smoothstep01((alter - (brenndauer - 0.55f)) / 0.55f));
}

Fackeln make_flares_uniform(float t, const std::array<Fackel, FACKELN>& fackeln) {
  return {{t, static_cast<float>(FACKELN), FACKEL_RAUCHQUADS, FACKEL_BREMSE}, {2.2f, 0, 0.6f, 0}, fackeln};
}

}  // namespace quorvalen
