#include "szenen/figuren/haltung.h"

#include <algorithm>
#include <cmath>

namespace quorvalen {
namespace {

// Indices into the pose.
enum : std::size_t { BECKEN, VORBEUGEN, HUEFTE, KNIE = 4, SCHULTER = 6, ABSPREIZEN = 8, ELLBOGEN = 10 };
constexpr std::size_t PLUS = 0, MINUS = 1;  // offsets of the two sides in a pair

constexpr FigurPose STANDARD{0.93f, 0, 0, 0, 0, 0, 0.05f, 0.05f, 0.12f, 0.12f, 0.15f, 0.15f};

FigurPose cheering(float phase) {
  FigurPose p = STANDARD;
  const float s = std::sin(6.2831853f * phase);
  p[SCHULTER + PLUS] = 2.75f + 0.15f * s;
  p[SCHULTER + MINUS] = 2.75f - 0.15f * s;
  p[ABSPREIZEN + PLUS] = p[ABSPREIZEN + MINUS] = 0.35f;
  p[ELLBOGEN + PLUS] = p[ELLBOGEN + MINUS] = 0.25f;
  p[BECKEN] = 0.93f + 0.03f * std::max(s, 0.0f);
  return p;
}

// From the bottle held in front of the chest (k = 0) to raised in the -x hand (k = 1) while the
// +x arm joins the cheer.
FigurPose raising(float a, float phase) {
  const float x = std::min(std::max(a, 0.0f), 1.0f);
  const float k = x * x * (3.0f - 2.0f * x);
  const FigurPose z = cheering(phase);
  const FigurPose start{0.93f, -0.1f, 0.1f, -0.08f, 0.12f, 0.06f, 1.35f, 1.05f, -0.38f, -0.42f, 0.55f, 0.95f};
  FigurPose ende = z;
  ende[SCHULTER + MINUS] = 2.95f;
  ende[ABSPREIZEN + MINUS] = 0.2f;
  ende[ELLBOGEN + MINUS] = 0.1f;
  FigurPose p;
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = start[i] + k * (ende[i] - start[i]);
  return p;
}

}  // namespace

FigurPose figure_pose(const Aktion& aktion) {
  FigurPose p = STANDARD;
  switch (aktion.art) {
    case handlung::VORBEUGEN: {
      const float a = std::clamp(aktion.a, 0.0f, 1.0f);
      // In double, so that a = 0 gives the standing height exactly.
      p[BECKEN] = static_cast<float>(0.9 * std::cos(0.22 * a) + 0.03);
      p[VORBEUGEN] = 0.52f * a;
      p[HUEFTE + PLUS] = p[HUEFTE + MINUS] = 0.22f * a;
      p[KNIE + PLUS] = p[KNIE + MINUS] = 0.44f * a;
      return p;
    }
    case handlung::SITZEN: return {0.15f, -0.42f, 1.75f, 1.72f, 0.62f, 0.58f, 1.2f, 1.2f, 0.12f, 0.12f, 0.5f, 0.5f};
    case handlung::KNIEN: {
      const float a = std::clamp(aktion.a, 0.0f, 2.0f);
      // clang-format off
      return {0.49f, 0.48f * a + 0.12f, 1.57f, 0.476f, 1.57f, 2.33f, 0.95f - 0.2f * a, 0.45f + 0.5f * a,
              0.05f, 0.18f, 0.55f, 0.85f};
      // clang-format on
    }
    case handlung::JUBELN: return cheering(aktion.a);
    case handlung::HOCHHALTEN: return raising(aktion.a, aktion.b);
    default: return p;
  }
}

Gerippe skeleton_of(const Figur& figur) { return figure_skeleton(figur, figure_pose(figur.aktion)); }

}  // namespace quorvalen
