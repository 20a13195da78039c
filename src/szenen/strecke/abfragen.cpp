/*
 * Converts between world points and track coordinates, and gives kerb heights. A point maps to the
 * nearest track sample by horizontal distance, scanning the whole lap or a window around a hinted
 * distance. A distance maps back to a point by blending the two samples around it. Kerb height
 * takes the highest profile among the zones that contain the position.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "szenen/strecke/strecke.h"

namespace quorvalen {

namespace {

constexpr int WINDOW = 400;

// Distance along the lap in [0, lap_length]; a negative remainder gets one lap added.
float wrap_on_lap(float s, float lap_length) {
  // fmod keeps the sign of s, so s = -10 on a 3,000 m lap gives -10, which becomes 2,990.
  float w = std::fmod(s, lap_length);
  if (w < 0) w += std::fabs(lap_length);
  return w;
}

int wrap_index(long long k, int n) {
  // C++ % truncates toward zero, so k = -3 with n = 10 gives -3, which is lifted to 7.
  long long r = k % n;
  return static_cast<int>(r < 0 ? r + n : r);
}

float smoothstep01(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

}  // namespace

TrackPosition locate_on_track(const TrackLayout& track, Vec3 point, TrackSearch mode, float hint) {
  const int n = static_cast<int>(track.samples.size());
  int first = 0;
  int count = n;
  // In window mode, 400 samples centred on the hint's sample index are scanned. With 4,000 samples
  // on a 4,000 m lap, a hint of 100 starts at index 3,900 and wraps. With fewer than 400 samples,
  // the window revisits samples.
  if (mode == TrackSearch::window) {
    const float w = wrap_on_lap(hint, track.lap_length);
    const auto e = static_cast<long long>(std::trunc(static_cast<float>(n) * w / track.lap_length));
    first = wrap_index(e - WINDOW / 2, n);
    count = WINDOW;
  }
  int best = first;
  float best_distance = INFINITY;
  for (int i = 0; i < count; ++i) {
    const int k = (first + i) % n;
    const float dx = point.x - track.samples[k].pos.x;
    const float dz = point.z - track.samples[k].pos.z;
    // Squared distance in x and z only, so height never changes which sample is chosen.
    const float distance = dx * dx + dz * dz;
    if (distance < best_distance) {
      best_distance = distance;
      best = k;
    }
  }
  const TrackSample& sample = track.samples[best];
  const Vec3 d = point - sample.pos;
  // The along-track value is the sample's s plus the offset projected on the tangent. It is not
  // wrapped, so it can fall slightly below 0 or above the lap length.
  return {dot(sample.tangent, d) + sample.s, dot(sample.side, d)};
}

TrackSample interpolate_track_point(const TrackLayout& track, float s) {
  const int n = static_cast<int>(track.samples.size());
  const float w = wrap_on_lap(s, track.lap_length);
  // e is the fractional sample index. With 1,000 samples on a 5,000 m lap, s = 1,234 gives e =
  // 246.8, i = 246 and f = 0.8.
  const float e = static_cast<float>(n) * w / track.lap_length;
  const int i = wrap_index(static_cast<long long>(std::trunc(e)), n);
  const int j = i + 1 == n ? 0 : i + 1;
  const float f = e - std::floor(e);
  const TrackSample& a = track.samples[i];
  const TrackSample& b = track.samples[j];
  const Vec3 up{0, 1, 0};
  TrackSample out;
  out.pos = a.pos + f * (b.pos - a.pos);
  // The blended directions are renormalised, and they fall back to up if the blend cancels out.
  out.tangent = normalize_or(a.tangent + f * (b.tangent - a.tangent), up);
  out.side = normalize_or(a.side + f * (b.side - a.side), up);
  out.s = w;
  return out;
}

float flat_kerb_profile(float d, float laengs) {
  if (d < 0 || d > 1) return 0;
  // Rises over the first 42% of the width and is cut by up to 75% over the last 20%. It bows
  // slightly lower at both edges, with a peak near 0.05 m.
  const float h0 = smoothstep01(d / 0.42f);
  const float h1 = smoothstep01((d - 0.8f) / 0.2f);
  const float bow = 2 * d - 1;
  // The ripple repeats every 0.25 m along the track, sharpened by the sixth power.
  const float ripple = std::pow(std::max(std::sin(8 * std::numbers::pi_v<float> * laengs), 0.0f), 6.0f);
  return 0.05f * h0 * (1 - 0.75f * h1) * (1 - 0.15f * bow * bow) + 0.006f * ripple * h0;
}

float sausage_kerb_profile(float m) {
  if (m < 0 || m > 1) return 0;
  const float c = 2 * m - 1;
  // A half-ellipse across the width, 0.15 m high at m = 0.5 and zero at both edges.
  return 0.15f * std::sqrt(std::max(0.0f, 1 - c * c));
}

float kerb_end_ramp(const KerbZone& zone, float laengs) {
  // Each end of a zone ramps over 0.8 m, so a zone shorter than 1.6 m never reaches full height.
  const float in = smoothstep01((laengs - zone.s_from) / 0.8f);
  const float out = smoothstep01((laengs - (zone.s_to - 0.8f)) / 0.8f);
  return in * (1 - out);
}

float kerb_height_at(std::span<const KerbZone> kerbs, float laengs, float quer) {
  float height = 0;
  for (const KerbZone& zone : kerbs) {
    // Zone bounds are inclusive, and overlapping zones take the highest value.
    if (laengs < zone.s_from || laengs > zone.s_to || quer < zone.q_from || quer > zone.q_to) continue;
    const float width = zone.q_to - zone.q_from;
    float profile = 0;
    if (zone.kind == kerb_art::FLACH) {
      // d is measured from q_from when the zone starts at or beyond zero, and otherwise from q_to,
      // so a zone on the negative side grows outward from q_to.
      const float d = zone.q_from >= 0 ? (quer - zone.q_from) / width : (zone.q_to - quer) / width;
      profile = flat_kerb_profile(d, laengs);
    } else if (zone.kind == kerb_art::WURST) {
      profile = sausage_kerb_profile((quer - zone.q_from) / width);
    } else {
      continue;
    }
    height = std::max(height, kerb_end_ramp(zone, laengs) * profile);
  }
  return height;
}

}  // namespace quorvalen
