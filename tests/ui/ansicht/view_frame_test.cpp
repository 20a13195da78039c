// Where the frame, the footer buttons, the scenes switch and the dialogs put their clickable
// areas, at scale 1 and 1.5, and the number formats of the views.
#include "ui/ansicht/view_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scripted_states.h"
#include "ui/ansicht/palette.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {
namespace {

// The clock's epoch. The format and frame tests here do not depend on the time.
const MonotonicClock::time_point T0{};

struct Frame {
  // Kept next to the output so a test can read the pixels where a hit rectangle lies.
  Leinwand canvas;
  ViewOutput out;
};

// Draws the state into a window of w × h logical units.
Frame render(WindowApp& app, float w, float h, float scale = 1, ControlId hovered = ControlId::None) {
  // The canvas is the logical size times the scale, rounded, e.g. 800×600 at 1.5 gives 1200×900
  // device pixels. The hit rectangles then come out in device pixels too.
  Frame f{
      Leinwand(static_cast<std::uint32_t>(std::lround(w * scale)), static_cast<std::uint32_t>(std::lround(h * scale))),
      {}};
  f.out = draw_view(f.canvas, app.fonts, app, scale, hovered);
  return f;
}

const HitRect& only(const ViewOutput& out, ControlId id) {
  // A static empty rectangle lets a test go on after the recorded failure without a dangling
  // reference.
  static const HitRect none{};
  for (const HitRect& r : out.hit_rects) {
    if (r.id == id) return r;
  }
  ADD_FAILURE() << "no area for control " << static_cast<int>(id);
  return none;
}

TEST(Formats, ElapsedEstimateAndRate) {
  const std::pair<double, const char*> elapsed[] = {
      {59.9, "0:59"}, {60, "1:00"}, {-3, "0:00"}, {3725.9, "62:05"}, {std::nan(""), "0:00"}};
  for (const auto& [seconds, text] : elapsed) EXPECT_EQ(format_elapsed(seconds), text) << seconds;
  const std::pair<double, std::uint32_t> minutes[] = {{0, 1},    {30, 1},           {61, 2},
                                                      {-100, 1}, {std::nan(""), 1}, {1e12, 4294967295u}};
  for (const auto& [seconds, m] : minutes) EXPECT_EQ(estimate_minutes(seconds), m) << seconds;
  const std::pair<float, const char*> rates[] = {
      {7.46f, "7.5"}, {9.96f, "10.0"}, {10.4f, "10"}, {59.7f, "60"}, {0, "0.0"}};
  for (const auto& [fps, text] : rates) EXPECT_EQ(format_rate(fps), text) << fps;
  EXPECT_EQ(view_scale(0.25f), 0.5f);
  EXPECT_EQ(view_scale(std::nanf("")), 0.5f);
  EXPECT_EQ(view_scale(1.5f), 1.5f);
}

TEST(Footer, ButtonsFromTheRightEdge) {
  for (float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    WindowApp app = new_window_app();
    app.screen = Screen::Ready;  // no summary yet: the start button alone
    Frame f = render(app, 800, 600, scale);
    ASSERT_EQ(f.out.hit_rects.size(), 1u);
    const HitRect& start = f.out.hit_rects[0];
    EXPECT_EQ(start.id, ControlId::Start);
    // 772 = 800 - 28: buttons end 28 units in from the right edge. The top at 544 with height 40
    // leaves 16 units below them in a 600-unit window.
    EXPECT_FLOAT_EQ(start.x + start.w, 772 * scale);
    EXPECT_FLOAT_EQ(start.y, 544 * scale);
    EXPECT_FLOAT_EQ(start.h, 40 * scale);
    EXPECT_NEAR(start.w,
                (36 + text_width(app.fonts, FontStyle::SansBold, 14 * scale, 0, "Start measurement") / scale) * scale,
                1e-3);

    // A Sent with no result address draws Close alone, 96 units wide.
    apply_ui_message(app, message::Sent{SentInfo{}}, T0);
    f = render(app, 800, 600, scale);
    ASSERT_EQ(f.out.hit_rects.size(), 1u);
    EXPECT_EQ(f.out.hit_rects[0].id, ControlId::Close);
    EXPECT_FLOAT_EQ(f.out.hit_rects[0].x + f.out.hit_rects[0].w, 772 * scale);
    EXPECT_FLOAT_EQ(f.out.hit_rects[0].w, 96 * scale);

    SentInfo info;
    info.result_url = "https://results.quorvalen.example/r/1";
    apply_ui_message(app, message::Sent{info}, T0);
    f = render(app, 800, 600, scale);
    const HitRect& open = only(f.out, ControlId::OpenResultPage);
    const HitRect& close = only(f.out, ControlId::Close);
    EXPECT_FLOAT_EQ(open.x + open.w, 772 * scale);
    // The open button is 22 units wider than the 36 of padding plus its label.
    EXPECT_NEAR(open.w / scale,
                36 + 22 + text_width(app.fonts, FontStyle::SansBold, 14 * scale, 0, "Open result page") / scale, 1e-3);
    // Close ends 12 units left of the open button.
    EXPECT_NEAR(close.x + close.w, open.x - 12 * scale, 1e-3);
  }
}

TEST(Footer, NoStopButtonWhileStopping) {
  WindowApp app = new_window_app();
  apply_ui_message(app, message::PartStarted{Section::Processor}, T0);
  // The one rectangle is the Stop button of the measuring screen.
  EXPECT_EQ(render(app, 800, 600).out.hit_rects.size(), 1u);
  app.stop_requested = true;
  EXPECT_TRUE(render(app, 800, 600).out.hit_rects.empty());
}

TEST(ReadyScreen, ScenesSwitchBelowTheNotices) {
  // The switch is 20 units lower for any nonzero count of pending runs, whether 1, 5 or 7, so the
  // notice does not depend on the count.
  const std::pair<std::uint64_t, float> cases[] = {{0, 194}, {1, 214}, {5, 214}, {7, 214}};
  for (const auto& [pending, y0] : cases) {
    WindowApp app = new_window_app();
    HardwareSummary summary = sample_summary();
    summary.pending_runs = pending;
    apply_ui_message(app, message::Hardware{summary}, T0);
    for (bool off : {false, true}) {
      app.scenes_off = off;
      const Frame f = render(app, 800, 600, 1.5f);
      ASSERT_EQ(f.out.hit_rects.size(), 2u);
      const HitRect& toggle = f.out.hit_rects[0];
      EXPECT_EQ(toggle.id, ControlId::ToggleScenes);
      const float label = text_width(app.fonts, FontStyle::Sans, 14 * 1.5f, 0, "Animated scenes") / 1.5f;
      const float badge =
          text_width(app.fonts, FontStyle::SansBold, 9.5f * 1.5f, 0.9f * 1.5f, off ? "OFF" : "ON") / 1.5f + 12;
      EXPECT_FLOAT_EQ(toggle.x, 24 * 1.5f);
      EXPECT_FLOAT_EQ(toggle.y, (y0 - 3) * 1.5f) << pending;
      // The width is the label plus the badge (text plus 12) plus 62 units, all in logical units,
      // then scaled.
      EXPECT_NEAR(toggle.w, (label + badge + 62) * 1.5f, 1e-3);
      EXPECT_FLOAT_EQ(toggle.h, 26 * 1.5f);
    }
  }
}

// The dialog's right button ends 24 units inside the box; its top is 64 above the box bottom.
TEST(Dialogs, BoxSizeAndPlace) {
  struct Case {
    const char* what;
    Dialog dialog;
    float w, h;
    float right_edge;
    float buttons_top;
  };
  // The box is 470 wide and centred, (600-470)/2 = 65, or the window width minus 56 when narrower:
  // 400 gives 344 at 28. A box 134 high centres at (700-134)/2 = 283, but its top stays at 64 in
  // the 200-unit window. A body of one line makes the question 162 high, at (600-162)/2 = 219. Two
  // lines make it 182, at 209.
  const Case cases[] = {
      {"wide window", {DialogKind::ConfirmStop, 0, 0}, 600, 700, 65 + 470 - 24, 283 + 134 - 64},
      {"narrow window", {DialogKind::ConfirmStop, 0, 0}, 400, 700, 28 + 344 - 24, 353},
      {"low window", {DialogKind::ConfirmStop, 0, 0}, 800, 200, 165 + 470 - 24, 64 + 134 - 64},
      {"one line of body", {DialogKind::GraphicsQuestion, 10, 30}, 800, 600, 165 + 470 - 24, 219 + 162 - 64},
      {"two lines of body", {DialogKind::GraphicsQuestion, 10, 30}, 300, 600, 28 + 244 - 24, 209 + 182 - 64},
  };
  for (const Case& c : cases) {
    WindowApp app = new_window_app();
    app.screen = Screen::Measuring;
    app.dialog = c.dialog;
    const Frame f = render(app, c.w, c.h);
    ASSERT_EQ(f.out.hit_rects.size(), 3u) << c.what;
    // The dialog's two buttons come second and third among the three rectangles.
    const HitRect& right = f.out.hit_rects[1];
    const HitRect& left = f.out.hit_rects[2];
    EXPECT_FLOAT_EQ(right.x + right.w, c.right_edge) << c.what;
    EXPECT_FLOAT_EQ(right.y, c.buttons_top) << c.what;
    EXPECT_FLOAT_EQ(left.y, c.buttons_top) << c.what;
    EXPECT_NEAR(left.x + left.w, right.x - 12, 1e-3) << c.what;
  }
}

TEST(Dialogs, TheBodyThatWrapsIsTheOneMeasured) {
  WindowApp app = new_window_app();
  // 196 = the 244-unit narrow box less 24 on each side. Wrapping to two lines at this width gives
  // the 182-unit box of the last case above.
  const float body_width = 244 - 48;
  EXPECT_EQ(
      layout_text(app.fonts, FontStyle::Sans, 14, "Without an answer the run continues in 30 s.", body_width).size(),
      2u);
}

TEST(SceneRunning, StopButtonAndSceneArea) {
  WindowApp app = new_window_app();
  app.screen = Screen::SceneRunning;
  Frame f = render(app, 800, 100);
  ASSERT_EQ(f.out.hit_rects.size(), 1u);
  EXPECT_EQ(f.out.hit_rects[0].id, ControlId::Stop);
  // Without a scene there is no scene area, and Stop keeps its panel place: 44 from the top, 212
  // wide.
  EXPECT_FLOAT_EQ(f.out.hit_rects[0].y, 44);
  EXPECT_FLOAT_EQ(f.out.hit_rects[0].w, 260 - 48);
  EXPECT_FALSE(f.out.scene_rect.has_value());

  apply_ui_message(app, message::Scene{scene_update::Start{"Jet", "Card", true}}, T0);
  f = render(app, 1200, 700, 1.5f);
  ASSERT_TRUE(f.out.scene_rect.has_value());
  // At 1.5 the area starts 2 device pixels right of the 340-unit panel (510) and 2 below 96. It
  // reaches the canvas's right and bottom edges: 1800 - 512 and 1050 - 98.
  EXPECT_EQ(f.out.scene_rect->x, 340 * 1.5f + 2);
  EXPECT_EQ(f.out.scene_rect->y, 96 + 2);
  EXPECT_EQ(f.out.scene_rect->w, 1800 - 512);
  EXPECT_EQ(f.out.scene_rect->h, 1050 - 98);
}

TEST(Buttons, HoveredColours) {
  WindowApp app = new_window_app();
  app.screen = Screen::Ready;
  auto frame_pixel = [&](ControlId hovered) {
    const Frame f = render(app, 800, 600, 1, hovered);
    const HitRect& r = f.out.hit_rects.at(0);
    // A pixel 20 rows below the button's top and 3 columns inside its left edge, at index
    // y*width+x. It is the frame colour when idle and the text colour when lit, so hovering swaps
    // them.
    return f.canvas.pixels[static_cast<std::size_t>(r.y + 20) * f.canvas.width + static_cast<std::size_t>(r.x + 3)];
  };
  EXPECT_EQ(frame_pixel(ControlId::None), ACCENT);
  EXPECT_EQ(frame_pixel(ControlId::Start), ACCENT_TEXT);
}

}  // namespace
}  // namespace quorvalen::ui
