// Texts and lists that do not fit are shortened or left out, never drawn over their
// neighbours: the band between the content area and the footer stays empty, and long names
// keep clear of the badges and status texts beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "scripted_states.h"
#include "ui/ansicht/findings_panel.h"
#include "ui/ansicht/palette.h"
#include "ui/ansicht/progress_rows.h"
#include "ui/ansicht/screens.h"
#include "ui/ansicht/view_frame.h"
#include "ui/ansicht/widgets.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {
namespace {

// A fixed time point is passed wherever apply_ui_message takes one.
const MonotonicClock::time_point T0{};

// Draws the whole view at 800 by 600 logical units times the scale, with no control highlighted.
Leinwand render(WindowApp& app, float scale) {
  Leinwand canvas(static_cast<std::uint32_t>(800 * scale), static_cast<std::uint32_t>(600 * scale));
  draw_view(canvas, app.fonts, app, scale, ControlId::None);
  return canvas;
}

// Pixels of a logical rectangle that are not the colour.
int stray_pixels(const Leinwand& canvas, float scale, Rect logical, std::uint32_t colour) {
  int stray = 0;
  // Rounding the start up and the end down counts only pixels that lie wholly inside the
  // rectangle, so edge pixels that are only partly covered are ignored.
  const auto x0 = static_cast<std::uint32_t>(std::ceil(logical.x * scale));
  const auto x1 = static_cast<std::uint32_t>(std::floor((logical.x + logical.w) * scale));
  const auto y0 = static_cast<std::uint32_t>(std::ceil(logical.y * scale));
  const auto y1 = static_cast<std::uint32_t>(std::floor((logical.y + logical.h) * scale));
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) stray += canvas.pixels[std::size_t{y} * canvas.width + x] != colour;
  }
  return stray;
}

// Looks up a scripted case by name and throws if there is none, so a missing name fails the test.
const ScriptedCase& scripted(const std::string& name) {
  for (const ScriptedCase& c : scripted_cases()) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no scripted case " + name);
}

// Between the bottom of the content area (600 - 84) and the footer rule (600 - 72).
TEST(Overflow, NothingRunsIntoTheFooter) {
  // Four crowded states are built: a NotSent screen whose reason repeats a sentence 80 times, two
  // crowded scripted cases, and a summary with 31 cards.
  WindowApp long_text = new_window_app();
  std::string text;
  for (int i = 0; i < 80; ++i) text += "The server answered with something the program did not expect. ";
  apply_ui_message(long_text, message::NotSent{"Not sent", {"Reason: timeout", text, "never reached"}, 0}, T0);
  WindowApp findings = new_window_app();
  scripted("sent_many_findings").script(findings);
  WindowApp many_rows = new_window_app();
  scripted("ready_many_rows").script(many_rows);
  HardwareSummary crowded = sample_summary();
  for (int i = 0; i < 30; ++i) crowded.gpus.push_back(crowded.gpus[0]);
  WindowApp many_cards = new_window_app();
  apply_ui_message(many_cards, message::Hardware{crowded}, T0);

  for (WindowApp* app : {&long_text, &findings, &many_rows, &many_cards}) {
    for (float scale : {1.0f, 1.5f}) {
      const Leinwand canvas = render(*app, scale);
      // The 12-unit band from 516 to 528 must be pure background for every state at both scales.
      EXPECT_EQ(stray_pixels(canvas, scale, {0, 516, 800, 12}, BACKGROUND), 0)
          << static_cast<int>(app->screen) << " at " << scale;
    }
  }
}

TEST(Overflow, FindingsPanelStopsAtItsBox) {
  WindowApp app = new_window_app();
  Leinwand canvas(400, 300);
  // Paints at scale 1 into a 400 by 300 canvas.
  Painter p{{}, std::nullopt, canvas, app.fonts, 1, 0, ControlId::None};
  fill_rect(canvas, {0, 0, 400, 300}, BACKGROUND);
  draw_findings_panel(p, {{"one", 0}, {"two", 1}, {"three", 2}}, {10, 10, 300, 100});
  // The box is 100 high; the second finding starts at 79, the third would start at 106 and
  // is left out.
  EXPECT_GT(stray_pixels(canvas, 1, {60, 79, 200, 12}, PANEL), 0);
  // Everything from y 110 down, below the box, must stay background.
  EXPECT_EQ(stray_pixels(canvas, 1, {10, 110, 300, 190}, BACKGROUND), 0);

  fill_rect(canvas, {0, 0, 400, 300}, BACKGROUND);
  // A box 59.9 high cannot hold even one finding, so the test expects not even the panel to be
  // drawn.
  draw_findings_panel(p, {{"one", 0}}, {10, 10, 300, 59.9f});
  EXPECT_EQ(stray_pixels(canvas, 1, {0, 0, 400, 300}, BACKGROUND), 0);
}

// Each item's text ends 12 units before its badge.
TEST(Overflow, LongNamesKeepClearOfTheBadges) {
  WindowApp app = new_window_app();
  scripted("ready_long_names").script(app);
  for (float scale : {1.0f, 1.5f}) {
    const Leinwand canvas = render(app, scale);
    Painter p{{}, std::nullopt, const_cast<Leinwand&>(canvas), app.fonts, scale, 0, ControlId::None};
    // The list top, the 12-unit inset and the 24-unit allowance are used to replay the same fit
    // and to step through the rows at their drawn positions.
    const float top = 194 + 32;
    const FittedHardwareRows fitted = fit_hardware_rows(*app.hardware, content_bottom(p) - top - 24);
    float y = top + 12;
    int badges = 0;
    for (const HardwareRow& row : fitted.rows) {
      const auto* item = std::get_if<HardwareItem>(&row);
      if (item && item->badge != MeasureBadge::Hidden) {
        const float bw = badge_width(p, item->badge == MeasureBadge::Measured ? "measured" : "not measured");
        // A 10-unit strip one row high beside each badge must show only the panel colour.
        EXPECT_EQ(stray_pixels(canvas, scale, {800 - 58 - bw + 1, y, 10, fitted.metrics.item_row}, PANEL), 0)
            << item->text << " at " << scale;
        ++badges;
      }
      y += row_height(row, fitted.metrics);
    }
    // This scripted case is expected to show five badged items.
    EXPECT_EQ(badges, 5);
  }
}

// A row's title and detail end 16 units before its status text.
TEST(Overflow, LongNamesKeepClearOfTheStatusTexts) {
  WindowApp app = new_window_app();
  HardwareSummary summary = sample_summary();
  summary.cpu_name = std::string(30, 'W') + " processor with a very long name";
  summary.gpus[0].name = "A graphics card whose name goes on and on, " + std::string(40, 'M');
  summary.drives[1].name = "/home " + std::string(60, 'D');
  apply_all(app, {message::Hardware{summary}, message::PartStarted{Section::Processor},
                  message::Step{step_update::StepStarted{"cpu_int_scalar_nt", Section::Processor}}});
  for (float scale : {1.0f, 1.5f}) {
    const Leinwand canvas = render(app, scale);
    Painter p{{}, std::nullopt, const_cast<Leinwand&>(canvas), app.fonts, scale, 0, ControlId::None};
    const std::vector<ProgressRow> rows = build_progress_rows(app);
    // 744 times 0.14 is 104.16, which lies inside 90 to 140, so it is used unchanged.
    const float bar_width = std::clamp(744 * 0.14f, 90.0f, 140.0f);
    // 800 - 46 - 104.16 - 14 gives 635.84, the right edge of the status text.
    const float status_right = 800 - 46 - bar_width - 14;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Rows start at 224 and are 30 units apart.
      const float z = 218 + 6 + 30 * static_cast<float>(i);
      const float status_left =
          status_right - text_width_of(p, FontStyle::Sans, 12.5f, row_status_text(rows[i].status).first);
      // The 14-unit strip that ends one unit before the status text must be panel colour across a
      // 20-unit row.
      EXPECT_EQ(stray_pixels(canvas, scale, {status_left - 15, z - 1, 14, 20}, PANEL), 0)
          << rows[i].title << " at " << scale;
    }
  }
}

}  // namespace
}  // namespace quorvalen::ui
