// Pointer, keys and the close request against real frames: each action redraws the view, so
// the controls a test can reach are the ones the screen draws.
#include <gtest/gtest.h>

#include <functional>

#include "bench/stop_flag.h"
#include "scripted_states.h"
#include "ui/fenster/darstellung.h"
#include "ui/fenster/eingabe.h"

namespace quorvalen::ui {
namespace {

const MonotonicClock::time_point T0{std::chrono::seconds(100)};

class RecordedEffects : public WindowEffects {
 public:
  explicit RecordedEffects(WindowApp& app) : app_(&app) {}
  void refresh() override {
    ++refreshes;
    render_window(*app_, 800, 600, T0);
  }
  void set_pointer_hand(bool hand) override { pointer_hand = hand; }
  void request_exit() override { exit_requested = true; }
  void open_url(const std::string& address) override { opened.push_back(address); }

  int refreshes = 0;
  bool pointer_hand = false;
  bool exit_requested = false;
  std::vector<std::string> opened;

 private:
  WindowApp* app_;
};

class Input : public ::testing::Test {
 protected:
  void SetUp() override { STOP_REQUESTED.store(false); }
  void TearDown() override { STOP_REQUESTED.store(false); }

  // A window with the state the messages leave, drawn once.
  void show(std::vector<UiMessage> messages) {
    apply_all(app, std::move(messages));
    effects.refresh();
  }

  Rect rect_of(ControlId id) const {
    for (const HitRect& r : app.view.hit_rects)
      if (r.id == id) return {r.x, r.y, r.w, r.h};
    ADD_FAILURE() << "not drawn: " << static_cast<int>(id);
    return {};
  }
  void move_to(ControlId id) {
    const Rect r = rect_of(id);
    pointer_moved(app, effects, r.x + r.w / 2, r.y + r.h / 2);
  }
  void click(ControlId id) {
    move_to(id);
    left_button(app, effects, true);
    left_button(app, effects, false);
  }

  std::vector<UiAnswer> answers;
  WindowApp app = new_window_app(&answers);
  RecordedEffects effects{app};
};

UiMessage hardware() { return message::Hardware{sample_summary()}; }
UiMessage measuring() { return message::PartStarted{Section::Processor}; }
UiMessage not_sent(std::uint8_t code) { return message::NotSent{"Not sent", {"Reason: offline"}, code}; }
UiMessage sent(std::string url) {
  SentInfo info;
  info.result_url = url;
  info.address = url.empty() ? "" : url + "#key=K";
  info.run_id = "R";
  return message::Sent{info};
}

TEST(HitTest, TheLastRectangleThatHoldsThePointWins) {
  const std::vector<HitRect> rects{{10, 10, 100, 40, ControlId::Start}, {50, 20, 100, 40, ControlId::Close}};
  struct Case {
    float x, y;
    ControlId expected;
  };
  const Case cases[] = {
      // The left and top edges belong to the rectangle, the right and bottom ones do not.
      {10, 10, ControlId::Start},
      {9.9f, 30, ControlId::None},
      {149, 59, ControlId::Close},
      {150, 59, ControlId::None},
      // The later one where both hold the point; above Close and past Start's right edge, none.
      {109.9f, 49.9f, ControlId::Close},
      {30, 30, ControlId::Start},
      {110, 15, ControlId::None},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_test(rects, c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(hit_test({}, 0, 0), ControlId::None);
}

TEST_F(Input, APressThatLeavesItsControlDoesNothingOneThatStaysStarts) {
  show({hardware()});
  move_to(ControlId::Start);
  left_button(app, effects, true);
  move_to(ControlId::ToggleScenes);
  left_button(app, effects, false);
  EXPECT_EQ(app.screen, Screen::Ready);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(app.scenes_off);

  click(ControlId::ToggleScenes);
  EXPECT_TRUE(app.scenes_off);
  click(ControlId::Start);
  EXPECT_EQ(app.screen, Screen::Measuring);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(std::get<StartAnswer>(answers[0]).with_scenes);
  EXPECT_TRUE(app.clock_start.has_value());
}

TEST_F(Input, HoverFollowsThePointerExceptOnTheBusyScreens) {
  show({hardware()});
  move_to(ControlId::Start);
  EXPECT_EQ(app.hovered, ControlId::Start);
  EXPECT_TRUE(effects.pointer_hand);
  pointer_left(app, effects);
  EXPECT_EQ(app.hovered, ControlId::None);
  EXPECT_FALSE(effects.pointer_hand);

  show({measuring()});
  const int before = effects.refreshes;
  move_to(ControlId::Stop);
  EXPECT_EQ(app.hovered, ControlId::None);
  EXPECT_EQ(effects.refreshes, before);  // nothing to redraw
}

struct KeyCase {
  std::string name;
  std::vector<UiMessage> state;
  Key key;
  Screen screen_after;
  DialogKind dialog_after;
  std::size_t answers = 0;
  std::optional<std::uint8_t> exit_code = std::nullopt;
  std::vector<std::string> opened = {};
};

TEST_F(Input, KeysReachOnlyTheControlsTheScreenDraws) {
  const std::vector<KeyCase> cases = {
      {"Enter on Detecting", {}, Key::Enter, Screen::Detecting, DialogKind::None},
      {"Escape on Ready", {hardware()}, Key::Escape, Screen::Ready, DialogKind::None},
      {"Enter on Ready starts", {hardware()}, Key::Enter, Screen::Measuring, DialogKind::None, 1},
      {"Enter while measuring", {hardware(), measuring()}, Key::Enter, Screen::Measuring, DialogKind::None},
      {"Escape on the graphics question",
       {hardware(), measuring(), message::AskGraphics{10, 30}},
       Key::Escape,
       Screen::Measuring,
       DialogKind::GraphicsQuestion},
      {"Enter on the graphics question",
       {hardware(), measuring(), message::AskGraphics{10, 30}},
       Key::Enter,
       Screen::Measuring,
       DialogKind::GraphicsQuestion},
      {"Enter on Sent without an address", {hardware(), sent("")}, Key::Enter, Screen::Sent, DialogKind::None},
      {"Enter on Sent opens the page",
       {hardware(), sent("https://q.example/r/R")},
       Key::Enter,
       Screen::Sent,
       DialogKind::None,
       0,
       std::nullopt,
       {"https://q.example/r/R#key=K"}},
      // clang-format off
      {"Enter on NotSent closes with its code", {hardware(), not_sent(0)}, Key::Enter, Screen::NotSent,
       DialogKind::None, 0, 0},
      {"Enter on Stopped closes with 3", {hardware(), measuring(), message::Stopped{}}, Key::Enter, Screen::Stopped,
       DialogKind::None, 0, 3},
      // clang-format on
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    app = new_window_app(&answers);
    effects = RecordedEffects(app);
    show(c.state);
    key_pressed(app, effects, c.key);
    EXPECT_EQ(app.screen, c.screen_after);
    EXPECT_EQ(app.dialog.kind, c.dialog_after);
    EXPECT_EQ(answers.size(), c.answers);
    EXPECT_EQ(effects.exit_requested, c.exit_code.has_value());
    if (c.exit_code) {
      EXPECT_EQ(app.exit_code, *c.exit_code);
    }
    EXPECT_EQ(effects.opened, c.opened);
  }
}

struct CloseCase {
  std::string name;
  std::vector<UiMessage> state;
  std::optional<std::uint8_t> exit_code;  // none: the window stays open
  DialogKind dialog_after;
};

TEST_F(Input, TheCloseRequestActsByScreen) {
  const std::vector<CloseCase> cases = {
      {"Detecting", {}, 3, DialogKind::None},
      {"Ready", {hardware()}, 3, DialogKind::None},
      {"Measuring asks first", {hardware(), measuring()}, std::nullopt, DialogKind::ConfirmStop},
      {"the graphics question gives way",
       {hardware(), measuring(), message::AskGraphics{10, 30}},
       std::nullopt,
       DialogKind::ConfirmStop},
      {"Sending asks first", {hardware(), message::Findings{}}, std::nullopt, DialogKind::ConfirmClose},
      {"Sent", {hardware(), sent("https://q.example/r/R")}, 0, DialogKind::None},
      {"NotSent after a failed send", {hardware(), not_sent(0)}, 0, DialogKind::None},
      {"NotSent after a failure of the program", {hardware(), not_sent(1)}, 1, DialogKind::None},
      {"Stopped", {hardware(), measuring(), message::Stopped{}}, 3, DialogKind::None},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    app = new_window_app(&answers);
    effects = RecordedEffects(app);
    show(c.state);
    close_requested(app, effects);
    EXPECT_EQ(effects.exit_requested, c.exit_code.has_value());
    if (c.exit_code) {
      EXPECT_EQ(app.exit_code, *c.exit_code);
    }
    EXPECT_EQ(app.dialog.kind, c.dialog_after);
  }
}

TEST_F(Input, ClosingWhileMeasuringStopsTheRunAndClosesWhenItHasStopped) {
  show({hardware(), measuring()});
  close_requested(app, effects);
  ASSERT_EQ(app.dialog.kind, DialogKind::ConfirmStop);
  EXPECT_TRUE(app.close_after_stop);

  // Keeping on withdraws the wish to close; asking again brings it back.
  click(ControlId::KeepMeasuring);
  EXPECT_EQ(app.dialog.kind, DialogKind::None);
  EXPECT_FALSE(app.close_after_stop);
  close_requested(app, effects);
  click(ControlId::StopConfirmed);
  EXPECT_TRUE(STOP_REQUESTED.load());
  EXPECT_TRUE(app.stop_requested);
  EXPECT_EQ(app.dialog.kind, DialogKind::None);

  // A second close while the stop is under way opens no dialog.
  close_requested(app, effects);
  EXPECT_EQ(app.dialog.kind, DialogKind::None);
  EXPECT_FALSE(effects.exit_requested);

  EXPECT_EQ(apply_ui_message(app, message::Stopped{}, T0), AfterMessage::CloseWindow);
  EXPECT_EQ(app.exit_code, 3);
}

TEST_F(Input, ClosingWhileSendingEndsWithZeroOnlyWhenConfirmed) {
  show({hardware(), message::Findings{}});
  close_requested(app, effects);
  key_pressed(app, effects, Key::Escape);  // keep sending
  EXPECT_EQ(app.dialog.kind, DialogKind::None);
  EXPECT_FALSE(effects.exit_requested);
  close_requested(app, effects);
  click(ControlId::CloseWhileSending);
  EXPECT_TRUE(effects.exit_requested);
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(Input, TheGraphicsQuestionIsAnsweredByItsButtons) {
  for (const bool proceed : {true, false}) {
    answers.clear();
    app = new_window_app(&answers);
    effects = RecordedEffects(app);
    show({hardware(), measuring(), message::AskGraphics{10, 30}});
    click(proceed ? ControlId::Continue : ControlId::SkipGraphics);
    EXPECT_EQ(app.dialog.kind, DialogKind::None);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<QuestionAnswer>(answers[0]).proceed, proceed);
  }
}

}  // namespace
}  // namespace quorvalen::ui
