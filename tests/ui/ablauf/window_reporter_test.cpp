// Progress events as window messages, the hand-over that waits for the window, and the
// graphics question against a window that answers, is silent or has gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "ui/ablauf/window_reporter.h"

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each ProgressEvent kind is turned into its matching UI message, and every field is checked to
// arrive unchanged. A preview yields no message at all when its width is zero, or when its pixel
// count differs from width times height: {2, 2, three} has 3 pixels where 4 are needed.
TEST(ToUiMessage, CopiesEveryKindAndDropsBrokenPreviews) {
  const std::vector<uint32_t> four = {1, 2, 3, 4};
  const std::vector<uint32_t> three = {1, 2, 3};

  // The helpers unwrap the optional with * and pick the variant with std::get, so an empty result
  // or a wrong kind makes the test fail by throwing rather than by comparing.
  auto step = [](const ProgressEvent& e) { return std::get<message::Step>(*to_ui_message(e)).update; };
  auto scene = [](const ProgressEvent& e) { return std::get<message::Scene>(*to_ui_message(e)).update; };

  const auto size = std::get<step_update::SectionSize>(step(StepsPlanned{PANEL_MEMORY, 3}));
  EXPECT_EQ(size.section, Section::Memory);
  EXPECT_EQ(size.steps, 3u);
  // The arguments after the panel map to index 2, total 3 and steps 5, followed by the label.
  const auto begins = std::get<step_update::SectionBegins>(step(SectionStarted{PANEL_DRIVE, 2, 3, 5, "/ disk"}));
  EXPECT_EQ(begins.label, "/ disk");
  EXPECT_EQ(begins.index, 2u);
  EXPECT_EQ(begins.total, 3u);
  EXPECT_EQ(begins.steps, 5u);
  EXPECT_EQ(std::get<step_update::StepStarted>(step(StepStarted{PANEL_GRAPHICS, "gpu_fp32_fma"})).step_id,
            "gpu_fp32_fma");
  EXPECT_EQ(std::get<step_update::SectionStatus>(step(PanelStatus{PANEL_GRAPHICS, PANEL_SKIPPED})).state,
            PanelState::Skipped);

  // The third field, 1, comes out as in_window true.
  const auto start = std::get<scene_update::Start>(scene(SceneEvent{SceneTexts{"Burnout", "Card", 1}}));
  EXPECT_EQ(start.title, "Burnout");
  EXPECT_EQ(start.subtitle, "Card");
  EXPECT_TRUE(start.in_window);
  // The middle field of SceneRates becomes fps_valid, and the last becomes avg_fps.
  const auto rates = std::get<scene_update::Rates>(scene(SceneEvent{SceneRates{59.5f, 1, 58.0f}}));
  EXPECT_EQ(rates.fps, 59.5f);
  EXPECT_EQ(rates.fps_valid, 1u);
  EXPECT_EQ(rates.avg_fps, 58.0f);
  EXPECT_EQ(std::get<scene_update::Progress>(scene(SceneEvent{SceneShare{0.25f}})).fraction, 0.25f);
  const auto preview = std::get<scene_update::Preview>(scene(SceneEvent{quorvalen::ScenePreview{2, 2, four}}));
  EXPECT_EQ(preview.image->pixels, four);
  EXPECT_TRUE(std::holds_alternative<scene_update::End>(scene(SceneEvent{SceneEnd{}})));

  EXPECT_FALSE(to_ui_message(SceneEvent{quorvalen::ScenePreview{0, 2, {}}}));
  EXPECT_FALSE(to_ui_message(SceneEvent{quorvalen::ScenePreview{2, 2, three}}));
}

// Seconds become whole minutes rounded half up. 29.9 s is 0.498 min and gives 0; 30 s is 0.5 and
// gives 1; 89.9 s is 1.498 and gives 1. Negative input and NaN give 0, and 1e30 saturates at the
// largest uint32_t.
TEST(QuestionMinutes, RoundHalfAwayFromZeroAndNeverBelowZero) {
  EXPECT_EQ(question_minutes(600.0), 10u);
  EXPECT_EQ(question_minutes(29.9), 0u);
  EXPECT_EQ(question_minutes(30.0), 1u);
  EXPECT_EQ(question_minutes(89.9), 1u);
  EXPECT_EQ(question_minutes(-120.0), 0u);
  EXPECT_EQ(question_minutes(std::nan("")), 0u);
  EXPECT_EQ(question_minutes(1e30), 4294967295u);
}

// A window that takes every envelope; what it does with the reply is the test's choice.
struct FakeWindow {
  // Acknowledge answers the reply at once. Drop lets the reply go with the envelope, unanswered.
  // Keep stores it in kept, so it stays unanswered for as long as the window lives.
  enum class Reply { Acknowledge, Drop, Keep };
  Reply reply = Reply::Acknowledge;
  // When open is false the poster refuses every envelope and returns false, as a window whose loop
  // has ended would.
  bool open = true;
  std::function<void(const UiMessage&)> on_message;

  // messages is appended under the mutex and read by saw under it.
  std::mutex mutex;
  std::vector<UiMessage> messages;
  std::vector<AckSender> kept;

  UiPoster poster() {
    return [this](UiEnvelope envelope) {
      if (!open) return false;
      {
        std::lock_guard lock(mutex);
        messages.push_back(envelope.message);
      }
      // on_message runs after the message is recorded and before the reply is handled, so a test
      // can send answers while the post is still in progress.
      if (on_message) on_message(envelope.message);
      if (envelope.reply) {
        if (reply == Reply::Acknowledge) std::move(*envelope.reply).acknowledge();
        if (reply == Reply::Keep) kept.push_back(std::move(*envelope.reply));
      }
      return true;
    };
  }
  template <class M>
  bool saw() {
    std::lock_guard lock(mutex);
    for (const UiMessage& m : messages)
      if (std::holds_alternative<M>(m)) return true;
    return false;
  }
};

// What "does not wait" means next to the two seconds a post may wait, with room for a busy machine.
constexpr double NO_WAIT_S = 1.5;

// Times work on the steady clock and returns the elapsed wall time in seconds.
double seconds_for(const std::function<void()>& work) {
  const auto begun = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - begun).count();
}

// An acknowledged reply, a dropped reply and a closed window must each return well under
// NO_WAIT_S. A kept reply makes the post wait out its whole limit, which is checked as at least
// 1.9 s and under 6 s.
TEST(PostToWindow, WaitsForTheWindowAtMostTwoSeconds) {
  FakeWindow window;
  for (FakeWindow::Reply reply : {FakeWindow::Reply::Acknowledge, FakeWindow::Reply::Drop}) {
    window.reply = reply;
    EXPECT_LT(seconds_for([&] { post_to_window(window.poster(), message::Findings{}); }), NO_WAIT_S);
  }
  window.open = false;  // the loop has ended: no wait at all
  EXPECT_LT(seconds_for([&] { post_to_window(window.poster(), message::Findings{}); }), NO_WAIT_S);

  window.open = true;
  window.reply = FakeWindow::Reply::Keep;  // taken but never shown
  const double waited = seconds_for([&] { post_to_window(window.poster(), message::Findings{}); });
  EXPECT_GE(waited, 1.9);
  EXPECT_LT(waited, 6.0);
}

// The answers queued before the question (an opposite QuestionAnswer and a StartAnswer) must be
// drained. Only the QuestionAnswer sent after AskGraphics is seen decides the result. The 600 s
// are asked as 10 minutes, and the 30 s countdown is passed through as given.
TEST(AskGraphics, StaleAnswersAreDrainedAndTheUsersAnswerCounts) {
  for (const bool proceed : {true, false}) {
    FakeWindow window;
    AnswerChannel channel = make_answer_channel();
    // Left over from an earlier question and a doubled click on Start.
    channel.sender(QuestionAnswer{!proceed});
    channel.sender(StartAnswer{true});
    window.on_message = [&](const UiMessage& m) {
      if (const auto* ask = std::get_if<message::AskGraphics>(&m)) {
        EXPECT_EQ(ask->minutes, 10u);
        EXPECT_EQ(ask->countdown_s, 30u);
        channel.sender(StartAnswer{true});  // means nothing now
        channel.sender(QuestionAnswer{proceed});
      }
    };
    // The reporter owns the receiving end of the channel, while the test keeps the sender as the
    // window's side.
    WindowReporter reporter(window.poster(), std::move(channel.receiver));
    EXPECT_EQ(reporter.ask_graphics(600.0, std::chrono::seconds(30)), proceed ? GRAPHICS_GO_ON : GRAPHICS_SKIP);
    EXPECT_FALSE(window.saw<message::WithdrawQuestion>());
  }
}

// With a 100 ms countdown and no answer, the graphics go on and the window is sent a
// WithdrawQuestion.
TEST(AskGraphics, WithoutAnAnswerTheQuestionIsWithdrawnAndTheGraphicsRun) {
  FakeWindow window;
  AnswerChannel channel = make_answer_channel();
  WindowReporter reporter(window.poster(), std::move(channel.receiver));
  EXPECT_EQ(reporter.ask_graphics(600.0, std::chrono::milliseconds(100)), GRAPHICS_GO_ON);
  EXPECT_TRUE(window.saw<message::WithdrawQuestion>());

  // The window has gone: the channel is closed, the answer is the same at once.
  FakeWindow gone;
  AnswerChannel closed = make_answer_channel();
  // Clearing the sender closes the channel, so no answer can come. The time bound sits far below
  // the 30 s countdown.
  closed.sender = nullptr;
  WindowReporter after(gone.poster(), std::move(closed.receiver));
  EXPECT_LT(seconds_for([&] { EXPECT_EQ(after.ask_graphics(600.0, std::chrono::seconds(30)), GRAPHICS_GO_ON); }), 15.0);
}

// With every reply kept, report_nowait returns at once, while report waits close to its two-second
// limit. Both messages still reach the window.
TEST(WindowReporter, ProgressWaitsForTheWindowScenesDoNot) {
  FakeWindow window;
  window.reply = FakeWindow::Reply::Keep;
  WindowReporter reporter(window.poster(), make_answer_channel().receiver);
  EXPECT_LT(seconds_for([&] { reporter.report_nowait(SceneEvent{SceneShare{0.5f}}); }), NO_WAIT_S);
  EXPECT_GE(seconds_for([&] { reporter.report(StepStarted{PANEL_PROCESSOR, "cpu_branch_1t"}); }), 1.9);
  EXPECT_EQ(window.messages.size(), 2u);
}

}  // namespace
}  // namespace quorvalen::ui
