// The drawing context of one frame. Views and widgets work in logical units; the painter's
// scale turns them into canvas pixels.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "ui/leinwand/leinwand.h"
#include "ui/schrift/schrift.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

struct Painter {
  std::vector<HitRect> hit_rects;  // in drawing order
  std::optional<Rect> scene_rect;  // pixels; set only by the SceneRunning screen
  Leinwand& canvas;
  Schriften& fonts;
  float scale;  // pixels per logical unit, at least 0.5
  float pulse;  // 0..1, cycling with the run clock
  ControlId hovered;

  // The view's logical width and height.
  float width() const { return static_cast<float>(canvas.width) / scale; }
  float height() const { return static_cast<float>(canvas.height) / scale; }
  // A logical length in pixels.
  float px(float logical) const { return logical * scale; }
  // One line thick, in whole pixels.
  float line() const { return std::fmax(std::round(scale), 1.0f); }
};

// The left and right margin, and where the content area ends above the footer.
inline constexpr float MARGIN = 28;
inline float content_width(const Painter& p) { return p.width() - 2 * MARGIN; }
inline float content_bottom(const Painter& p) { return p.height() - 84; }

}  // namespace quorvalen::ui
