// Where the main window and the scene child window go, and the canvas following the window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scripted_states.h"
#include "ui/fenster/darstellung.h"
#include "ui/fenster/platzierung.h"
#include "ui/fenster/szenen_kind.h"

namespace quorvalen::ui {
namespace {

// Each case gives a scale, the window's outer and inner size and the work area, and expects the
// new inner size, or nullopt for leaving the size alone; the frame is outer minus inner. The cases
// show the minimum inner size is 800 by 600 times the scale, and that a window already inside the
// area is never enlarged.
TEST(WindowFit, ShrinksToTheWorkAreaButNotBelowItsMinimumAndMovesInside) {
  struct Case {
    const char* name;
    float scale;
    PixelSize outer, inner;
    ScreenRect work;
    std::optional<PixelSize> size;
  };
  // In the first case the minimum at 1.25 is 1000 by 750. The width of 1008 clears it and is used,
  // but the free height of 689 falls short, so the height stays at the 750 minimum.
  const Case cases[] = {
      // 980 x 680 at 1.25 is 1225 x 850; the work area leaves 1024 - 16 by 768 - 40 - 39.
      {"small monitor at 1.25", 1.25f, {1241, 889}, {1225, 850}, {0, 0, 1024, 728}, PixelSize{1008, 750}},
      {"fits as it is", 1.0f, {996, 719}, {980, 680}, {0, 0, 1920, 1040}, std::nullopt},
      {"never grows", 1.0f, {980, 680}, {980, 680}, {0, 0, 4000, 3000}, std::nullopt},
      {"minimum wins over a tiny area", 1.0f, {996, 719}, {980, 680}, {0, 0, 300, 200}, PixelSize{800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // nullopt here means the caller keeps the current size, as in "fits as it is" and "never
    // grows".
    EXPECT_EQ(fitted_inner_size(c.scale, c.outer, c.inner, c.work), c.size);
  }
  // Right and bottom edges pulled inside; where both cannot fit, left and top win.
  EXPECT_EQ(fitted_position({1024, 789}, {300, 200}, {0, 0, 1024, 728}), (ScreenPoint{0, 0}));
  // The first argument acts as the window size and the second as its position. 500 by 400 at
  // 700,500 overhangs to 1200 and 900, so it moves to 1024 - 500 = 524 and 728 - 400 = 328.
  EXPECT_EQ(fitted_position({500, 400}, {700, 500}, {0, 0, 1024, 728}), (ScreenPoint{524, 328}));
  // Already inside the work area: no move.
  EXPECT_EQ(fitted_position({500, 400}, {10, 10}, {0, 0, 1024, 728}), std::nullopt);
  // A left edge of -50 is pulled to the work area's left edge of 100, not to 0.
  EXPECT_EQ(fitted_position({500, 400}, {-50, 10}, {100, 0, 1024, 728}), (ScreenPoint{100, 10}));
}

// The expected scales are the smallest of the given scale, (work width - frame width) / 800 and
// (work height - frame height) / 600, floored at 1. For example, (1080 - 60) / 600 = 1.7. A scale
// already at or below 1 is returned unchanged, and an empty work area gives 1.
TEST(WindowFit, ScaleLoweredUntilTheMinimumSizeFitsButNotBelowOne) {
  struct Case {
    const char* name;
    float scale;
    PixelSize frame;
    ScreenRect work;
    float fitted;
  };
  const Case cases[] = {
      {"192 dpi on 1080 lines", 2.0f, {0, 0}, {0, 0, 1920, 1080}, 1.8f},
      {"the frame counts", 2.0f, {20, 60}, {0, 0, 1920, 1080}, 1.7f},
      {"a taskbar's work area", 2.0f, {0, 0}, {0, 40, 1920, 1040}, 1040.0f / 600},
      {"width is the limit", 1.5f, {0, 0}, {0, 0, 1024, 1400}, 1.28f},
      {"144 dpi on 1080 lines fits", 1.5f, {0, 0}, {0, 0, 1920, 1080}, 1.5f},
      {"192 dpi on 2160 lines fits", 2.0f, {0, 0}, {0, 0, 3840, 2160}, 2.0f},
      {"never below 1", 2.0f, {0, 0}, {0, 0, 640, 480}, 1.0f},
      {"below 1 stays", 0.75f, {0, 0}, {0, 0, 500, 400}, 0.75f},
      {"no work area", 1.5f, {10, 10}, {0, 0, 0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float s = fitted_scale(c.scale, c.frame, c.work);
    EXPECT_FLOAT_EQ(s, c.fitted);
    // Only checked when the scale was really lowered; the lround matches the pixel rounding of the
    // scaled minimum.
    if (s > 1.0f && s < c.scale) {  // lowered: the minimum size fits exactly on one side
      EXPECT_LE(std::lround(800 * s) + c.frame.width, c.work.width);
      EXPECT_LE(std::lround(600 * s) + c.frame.height, c.work.height);
    }
  }
}

// The last field of Start decides whether the scene is shown. A prepared but hidden scene, or an
// ended one, wants no child window.
TEST(SceneWindow, PlacedOverTheSceneAreaOnlyWhileAShownSceneRuns) {
  WindowApp app = new_window_app();
  apply_all(app, {message::Hardware{sample_summary()}, message::PartStarted{Section::Graphics},
                  message::Scene{scene_update::Start{"Burnout · fill rate", "Card", false}}});
  render_window(app, 980, 680, MonotonicClock::now());
  EXPECT_FALSE(scene_window_wanted(app));  // prepared, not shown in the window

  apply_all(app, {message::Scene{scene_update::Start{"Burnout · fill rate", "Card", true}}});
  render_window(app, 980, 680, MonotonicClock::now());
  ASSERT_TRUE(app.view.scene_rect.has_value());
  EXPECT_TRUE(scene_window_wanted(app));

  apply_all(app, {message::Scene{scene_update::End{}}});
  render_window(app, 980, 680, MonotonicClock::now());
  EXPECT_FALSE(scene_window_wanted(app));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Positions are truncated toward zero and sizes are raised to at least 1. NaN gives 0 for a
  // position and 1 for a size, and values beyond the integer ranges saturate at their limits.
  EXPECT_EQ(child_place({294.9f, 65.2f, 685.7f, 614.99f}), (ChildPlace{294, 65, 685, 614}));
  EXPECT_EQ(child_place({nan, -3.5f, 0.4f, nan}), (ChildPlace{0, -3, 1, 1}));
  EXPECT_EQ(child_place({1e12f, -1e12f, 1e12f, 5}),
            (ChildPlace{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::uint32_t>::max(), 5}));
}

// A zero height keeps the previous canvas and the previous hit rects; the copy in drawn is
// compared after the second call.
TEST(RenderWindow, FollowsTheWindowSizeAndLeavesAZeroSizeAlone) {
  WindowApp app = new_window_app();
  apply_all(app, {message::Hardware{sample_summary()}});
  render_window(app, 900, 640, MonotonicClock::now());
  EXPECT_EQ(app.canvas.width, 900u);
  EXPECT_EQ(app.canvas.pixels.size(), 900u * 640u);
  const std::vector<HitRect> drawn = app.view.hit_rects;
  ASSERT_FALSE(drawn.empty());
  render_window(app, 900, 0, MonotonicClock::now());
  EXPECT_EQ(app.canvas.height, 640u);
  EXPECT_EQ(app.view.hit_rects, drawn);
}

}  // namespace
}  // namespace quorvalen::ui
