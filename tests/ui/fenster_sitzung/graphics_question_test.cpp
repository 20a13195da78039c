// The graphics question in the real window: the window's event loop runs in this process on
// its own X server, and a stand-in for the run thread asks through the window's progress sink.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "png_writer.h"
#include "screens.h"
#include "szenen_anzeige/xvfb_server.h"
#include "ui/ablauf/window_reporter.h"
#include "ui/fenster/ereignis_schleife.h"
#include "ui/fenster/fenster_sitzung.h"
#include "x_client.h"

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Shorter than the run's own countdown: the window counts down whatever it is given.
constexpr std::uint32_t COUNTDOWN_S = 12;

std::vector<UiMessage> measuring_graphics() {
  return {message::Hardware{HardwareSummary{}}, message::PartStarted{Section::Graphics}};
}

// The dialog's title and body as the views draw them, for one countdown value: the rows above
// the buttons across the box, which is 470 wide and ends 24 right of the Continue button.
struct QuestionBand {
  int x = 0, y = 0, width = 470, height = 80;
};

std::optional<QuestionBand> band_of(const test_support::ReferenceFrame& frame) {
  for (const HitRect& r : frame.hit_rects) {
    if (r.id != ControlId::Continue) continue;
    const int right = static_cast<int>(r.x + r.w) + 24;
    return QuestionBand{right - 470, static_cast<int>(r.y) - 80};
  }
  return std::nullopt;
}

std::vector<std::uint32_t> pixels_of(const Leinwand& picture, const QuestionBand& band) {
  return test_support::region(picture, band.x, band.y, band.width, band.height);
}

void keep(const Leinwand& picture, const std::string& name) {
  fs::create_directories(QUORVALEN_TEST_ARTEFACT_DIR);
  std::ofstream(fs::path(QUORVALEN_TEST_ARTEFACT_DIR) / (name + ".png"), std::ios::binary)
      << encode_png(canvas_image(picture));
}

// What the window showed of the question at one look: the countdown value, none when the
// question was not up.
struct Look {
  Clock::duration at;
  std::optional<std::uint32_t> shown;
};

TEST(GraphicsQuestionInTheWindow, CountsDownOnTheClockAndTheRunGoesOnByItself) {
  XvfbServer xvfb("1920x1080x24");
  if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  auto fonts = load_ui_fonts();
  ASSERT_TRUE(fonts.ok()) << fonts.fehler();
  auto loop = EreignisSchleife::open();
  ASSERT_TRUE(loop.ok()) << loop.fehler();
  const UiPoster poster = (*loop)->poster();
  AnswerChannel answers = make_answer_channel();

  // The run: once the test looks, the graphics part asks, nobody answers, the run goes on and
  // ends on a notice.
  std::atomic<bool> looking{false}, gone_on{false};
  std::optional<std::uint8_t> answer;
  Clock::time_point asked, went_on;
  std::thread run([&, receiver = std::move(answers.receiver)]() mutable {
    for (UiMessage& m : measuring_graphics()) post_to_window(poster, std::move(m));
    for (const Clock::time_point limit = Clock::now() + 60s; !looking && Clock::now() < limit;)
      std::this_thread::sleep_for(50ms);
    WindowReporter reporter(poster, std::move(receiver));
    asked = Clock::now();
    answer = reporter.ask_graphics(600.0, std::chrono::seconds(COUNTDOWN_S));
    went_on = Clock::now();
    gone_on = true;
    post_to_window(poster, message::Problem{"Done", {}, 0});
  });

  // The test's eyes, on a connection of their own: which value the question shows, look by look.
  std::vector<Look> looks;
  const auto watch = [&](test_support::XClient& x, std::uint64_t window) {
    std::optional<Leinwand> picture = x.grab(window);
    for (const Clock::time_point limit = Clock::now() + 30s;
         (!picture || picture->width == 0) && Clock::now() < limit;) {
      std::this_thread::sleep_for(100ms);
      picture = x.grab(window);
    }
    if (!picture) return;
    // Each value's band, drawn once before the question is asked.
    std::vector<std::vector<std::uint32_t>> bands;
    std::optional<QuestionBand> band;
    for (std::uint32_t n = 0; n <= COUNTDOWN_S; ++n) {
      const test_support::ReferenceFrame frame = test_support::reference_frame(
          picture->width, picture->height, measuring_graphics(), Dialog{DialogKind::GraphicsQuestion, 10, n});
      band = band_of(frame);
      if (!band) return;
      bands.push_back(pixels_of(frame.canvas, *band));
    }
    looking = true;
    bool kept_later = false;
    std::optional<Clock::time_point> first;
    for (const Clock::time_point limit = Clock::now() + 90s; Clock::now() < limit;) {
      picture = x.grab(window);
      if (!picture) return;
      const std::vector<std::uint32_t> shown = pixels_of(*picture, *band);
      std::optional<std::uint32_t> value;
      for (std::uint32_t n = 0; n <= COUNTDOWN_S && !value; ++n)
        if (shown == bands[n]) value = n;
      if (value && !first) {
        first = Clock::now();
        keep(*picture, "question_first");
      }
      if (first) looks.push_back({Clock::now() - *first, value});
      if (value && !kept_later && Clock::now() - *first > 5s) {
        kept_later = true;
        keep(*picture, "question_later");
      }
      if (first && !value) return;  // the question is gone
      std::this_thread::sleep_for(100ms);
    }
  };
  std::thread eyes([&] {
    test_support::XClient x(xvfb.display());
    std::optional<std::uint64_t> window;
    for (const Clock::time_point limit = Clock::now() + 60s; !window && Clock::now() < limit;) {
      window = x.find_window("Quorvalen");
      if (!window) std::this_thread::sleep_for(100ms);
    }
    if (!window) return;  // the session ends by itself when it has no window
    watch(x, *window);
    looking = true;
    // The notice after the run went on; the window is closed there.
    for (const Clock::time_point limit = Clock::now() + 60s; !gone_on && Clock::now() < limit;)
      std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    x.request_close(*window);
  });

  FensterSitzung session(std::move(fonts).wert(), std::move(answers.sender), **loop, std::make_shared<SzenenSitzung>());
  const int code = session.run();
  run.join();
  eyes.join();
  EXPECT_EQ(code, 0);  // closed on the notice

  ASSERT_GE(looks.size(), 3u) << "the question did not show";
  // First look: the whole countdown. A look some seconds on: the seconds left, on the window's
  // clock. The question went away about when it ran out, and the run went on.
  ASSERT_TRUE(looks.front().shown);
  EXPECT_EQ(*looks.front().shown, COUNTDOWN_S);
  bool later_checked = false;
  for (const Look& look : looks) {
    const double s = std::chrono::duration<double>(look.at).count();
    if (!look.shown || s < 5) continue;
    const double left = COUNTDOWN_S - s;
    EXPECT_NEAR(static_cast<double>(*look.shown), left, 1.5) << "at " << s << " s";
    later_checked = true;
    break;
  }
  EXPECT_TRUE(later_checked) << "no look 5 s into the question";
  std::optional<std::uint32_t> last_shown;
  for (const Look& look : looks)
    if (look.shown) last_shown = look.shown;
  ASSERT_TRUE(last_shown);
  EXPECT_LE(*last_shown, 1u) << "the question went away before it had counted down";
  EXPECT_FALSE(looks.back().shown);
  EXPECT_EQ(answer, GRAPHICS_GO_ON);
  EXPECT_NEAR(std::chrono::duration<double>(went_on - asked).count(), COUNTDOWN_S, 3.0);
}

}  // namespace
}  // namespace quorvalen::ui
