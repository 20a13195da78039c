// Every screen and dialog, and the cases that overflow, drawn from scripted states at the
// smallest window size, once at scale 1 and once at scale 1.5 side by side, and compared
// with the committed pictures: they show the views as a person sees them.
#include <gtest/gtest.h>

#include <algorithm>

#include "scripted_states.h"
#include "ui/ansicht/view_frame.h"
#include "ui/golden_picture.h"

namespace quorvalen::ui {

void PrintTo(const ScriptedCase& scripted, std::ostream* out) { *out << scripted.name; }

namespace {

constexpr std::uint32_t WIDTH = 800;
constexpr std::uint32_t HEIGHT = 600;

Leinwand render(WindowApp& app, float scale) {
  Leinwand canvas(static_cast<std::uint32_t>(WIDTH * scale), static_cast<std::uint32_t>(HEIGHT * scale));
  draw_view(canvas, app.fonts, app, scale, ControlId::None);
  return canvas;
}

void paste(Leinwand& into, const Leinwand& from, std::uint32_t left) {
  for (std::uint32_t y = 0; y < from.height; ++y) {
    std::copy_n(from.pixels.begin() + std::ptrdiff_t{y} * from.width, from.width,
                into.pixels.begin() + std::ptrdiff_t{y} * into.width + left);
  }
}

class GoldenView : public testing::TestWithParam<ScriptedCase> {};

TEST_P(GoldenView, MatchesItsPicture) {
  if (!pinned_fonts()) GTEST_SKIP() << "not the DejaVu 2.37 files the pictures were drawn with";
  WindowApp app = new_window_app();
  GetParam().script(app);
  const Leinwand small = render(app, 1.0f);
  const Leinwand large = render(app, 1.5f);
  Leinwand both(small.width + large.width, large.height);
  std::fill(both.pixels.begin(), both.pixels.end(), 0u);
  paste(both, small, 0);
  paste(both, large, small.width);
  expect_golden(both, QUORVALEN_TEST_DATA_DIR, QUORVALEN_TEST_ARTEFACT_DIR, GetParam().name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Views, GoldenView, testing::ValuesIn(scripted_cases()),
                         [](const testing::TestParamInfo<ScriptedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvalen::ui
