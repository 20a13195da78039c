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

// 100 s past the epoch, so the 1 s steps that button adds never start from zero.
const MonotonicClock::time_point T0{std::chrono::seconds(100)};
// No control: a point of the scene picture.
constexpr ControlId SCENE_PICTURE = ControlId::None;

// Window effects that record instead of acting. render redraws the fixture's window at 800×600,
// which refreshes app.view, and now returns a clock the tests move by hand.
class RecordedEffects : public WindowEffects {
 public:
  explicit RecordedEffects(WindowApp& app) : app_(&app) {}
  void render() override {
    ++renders;
    render_window(*app_, 800, 600, T0);
  }
  void show() override {}
  void set_pointer_hand(bool hand) override { pointer_hand = hand; }
  void request_exit() override { exit_requested = true; }
  void open_url(const std::string& address) override { opened.push_back(address); }
  MonotonicClock::time_point now() const override { return clock; }

  int renders = 0;
  MonotonicClock::time_point clock = T0;
  bool pointer_hand = false;
  bool exit_requested = false;
  std::vector<std::string> opened;

 private:
  WindowApp* app_;
};

class Input : public ::testing::Test {
 protected:
  // STOP_REQUESTED is a global flag, so each test starts and ends with it cleared to keep the
  // tests independent.
  void SetUp() override { STOP_REQUESTED.store(false); }
  void TearDown() override { STOP_REQUESTED.store(false); }

  // A new window with the state the messages leave, drawn once; nothing stopped or answered yet.
  void start_over(std::vector<UiMessage> messages) {
    STOP_REQUESTED.store(false);
    answers.clear();
    app = new_window_app(&answers);
    // Assigning a new object resets the render count, clock, pointer shape, exit flag and opened
    // pages. The pointer still refers to the same `app` member.
    effects = RecordedEffects(app);
    show(std::move(messages));
  }
  // A window with the state the messages leave, drawn once.
  void show(std::vector<UiMessage> messages) {
    apply_all(app, std::move(messages));
    // Drawn once so app.view holds the hit rectangles of the new state before any pointer event.
    effects.render();
  }
  // A message as the event loop takes it.
  void receive(UiMessage message) {
    apply_ui_message(app, std::move(message), effects.clock);
    // Runs what the event loop runs after a message, using the effects' clock, so hover and
    // redraws follow the changed state.
    show_changes(app, effects);
  }

  // The centre of a control of the frame; for SCENE_PICTURE the scene area's.
  std::pair<float, float> centre_of(ControlId id) const {
    if (id == SCENE_PICTURE) {
      // Records a failure and uses an empty rectangle, giving (0, 0), so the test goes on.
      if (!app.view.scene_rect) ADD_FAILURE() << "no scene area";
      const Rect r = app.view.scene_rect.value_or(Rect{});
      return {r.x + r.w / 2, r.y + r.h / 2};
    }
    for (const HitRect& r : app.view.hit_rects)
      if (r.id == id) return {r.x + r.w / 2, r.y + r.h / 2};
    ADD_FAILURE() << "not drawn: " << static_cast<int>(id);
    return {};
  }
  void move_to(ControlId id) {
    const auto [x, y] = centre_of(id);
    pointer_moved(app, effects, x, y);
  }
  // A press comes a second after what went before: looked at, not a double click.
  void button(bool pressed, ControlId id) {
    const auto [x, y] = centre_of(id);
    // Only presses advance the clock. Moves and releases keep the time of the press before them.
    if (pressed) effects.clock += std::chrono::seconds(1);
    left_button(app, effects, pressed, x, y);
  }
  void click(ControlId id) {
    move_to(id);
    button(true, id);
    button(false, id);
  }

  // Declared before app because app's callback keeps a pointer to it, and effects after app
  // because it takes app's address. Member order is initialisation order.
  std::vector<UiAnswer> answers;
  WindowApp app = new_window_app(&answers);
  RecordedEffects effects{app};
};

UiMessage hardware() { return message::Hardware{sample_summary()}; }
UiMessage measuring() { return message::PartStarted{Section::Processor}; }
UiMessage not_sent(std::uint8_t code) { return message::NotSent{"Not sent", {"Reason: offline"}, code}; }
std::vector<UiMessage> scene_running() {
  return {hardware(), message::PartStarted{Section::Graphics},
          message::Scene{scene_update::Start{"Burnout", "llvmpipe", true}}};
}
UiMessage sent(std::string url) {
  SentInfo info;
  info.result_url = url;
  // An empty url gives an empty address too, the case of a Sent screen with no page to open.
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
  // The two rectangles overlap in x 50–110 and y 20–50. Start is [10,110)×[10,50) and Close is
  // [50,150)×[20,60).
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
  // Released over another control, the press neither starts the run nor flips the switch.
  move_to(ControlId::Start);
  button(true, ControlId::Start);
  move_to(ControlId::ToggleScenes);
  button(false, ControlId::ToggleScenes);
  EXPECT_EQ(app.screen, Screen::Ready);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(app.scenes_off);

  click(ControlId::ToggleScenes);
  EXPECT_TRUE(app.scenes_off);
  // The switch was turned off first, so the start answer carries with_scenes false, and starting
  // sets the clock start.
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

  // Pointer moves over Stop on the measuring screen light nothing and draw nothing.
  show({measuring()});
  const int before = effects.renders;
  move_to(ControlId::Stop);
  EXPECT_EQ(app.hovered, ControlId::None);
  EXPECT_EQ(effects.renders, before);  // nothing to redraw
}

// The window with the frame that the messages, and the dialog over them, draw.
WindowApp frame_of(std::vector<UiMessage> messages, Dialog dialog = {}) {
  // A separate window that shows where a control stands in another state. A pointer can then be
  // placed there before the fixture's window reaches that state.
  WindowApp frame = new_window_app();
  apply_all(frame, std::move(messages));
  frame.dialog = dialog;
  render_window(frame, 800, 600, T0);
  return frame;
}

// The centre of a control in that frame.
std::pair<float, float> centre_in(std::vector<UiMessage> messages, Dialog dialog, ControlId id) {
  const WindowApp frame = frame_of(std::move(messages), dialog);
  for (const HitRect& r : frame.view.hit_rects)
    if (r.id == id) return {r.x + r.w / 2, r.y + r.h / 2};
  ADD_FAILURE() << "not drawn: " << static_cast<int>(id);
  return {};
}

// The lit control and the pointer shape say what a click where the pointer stands does, also
// when the screen or a dialog changes under a pointer that has not moved since.
TEST_F(Input, HoverFollowsWhatChangesUnderAStillPointer) {
  const std::vector<UiMessage> ready = {hardware()};
  const std::vector<UiMessage> measuring_screen = {hardware(), measuring()};
  const Dialog stop_question{DialogKind::ConfirmStop};
  const Dialog graphics_question{DialogKind::GraphicsQuestion, 10, 30};
  // The pointer is where a control is, or will be, drawn before the change. lit_after is what
  // hover must say once the change has been drawn.
  const struct {
    const char* name;
    std::vector<UiMessage> state;
    Dialog dialog;
    std::pair<float, float> pointer;
    std::function<void()> change;
    ControlId lit_after;
  } cases[] = {
      // clang-format off
      {"Start clicked", ready, {}, centre_in(ready, {}, ControlId::Start),
       [this] { click(ControlId::Start); }, ControlId::None},
      {"Enter on Start, then the run's first message", ready, {}, centre_in(ready, {}, ControlId::Start),
       [this] { key_pressed(app, effects, Key::Enter); receive(measuring()); }, ControlId::None},
      {"the stop question closed with Escape over Keep measuring", measuring_screen, stop_question,
       centre_in(measuring_screen, stop_question, ControlId::KeepMeasuring),
       [this] { key_pressed(app, effects, Key::Escape); }, ControlId::None},
      {"the run ends under the question's Stop", measuring_screen, stop_question,
       centre_in(measuring_screen, stop_question, ControlId::StopConfirmed),
       [this] { receive(message::Findings{}); }, ControlId::None},
      {"the graphics question opens under the pointer", measuring_screen, {},
       centre_in(measuring_screen, graphics_question, ControlId::Continue),
       [this] { receive(message::AskGraphics{10, 30}); }, ControlId::Continue},
      {"the graphics question runs out under the pointer", measuring_screen, graphics_question,
       centre_in(measuring_screen, graphics_question, ControlId::Continue),
       [this] { receive(message::WithdrawQuestion{}); }, ControlId::None},
      {"the result page's button appears under the pointer", {hardware(), message::Findings{}}, {},
       centre_in({hardware(), sent("https://q.example/r/R")}, {}, ControlId::OpenResultPage),
       [this] { receive(sent("https://q.example/r/R")); }, ControlId::OpenResultPage},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_over(c.state);
    // The dialog is set and drawn by hand, so its buttons are in the hit rectangles before the
    // pointer moves.
    app.dialog = c.dialog;
    effects.render();
    pointer_moved(app, effects, c.pointer.first, c.pointer.second);
    c.change();
    EXPECT_EQ(app.hovered, c.lit_after);
    EXPECT_EQ(effects.pointer_hand, c.lit_after != ControlId::None);
    // The frame on the screen shows the control lit that the state says.
    const std::vector<HitRect> drawn = app.view.hit_rects;
    const int renders = effects.renders;
    // Moving to the same point again must neither redraw nor change the rectangles, which shows
    // the state and frame were already up to date.
    pointer_moved(app, effects, c.pointer.first, c.pointer.second);
    EXPECT_EQ(effects.renders, renders) << "hover was not up to date";
    EXPECT_EQ(app.view.hit_rects, drawn);
  }
}

// While a dialog is open only its buttons take the pointer: the dimmed screen behind it lights
// nothing and takes no click.
TEST_F(Input, TheScreenBehindADialogTakesNoPointer) {
  const struct {
    const char* name;
    std::vector<UiMessage> state;
    bool close_first;
    DialogKind dialog;
  } cases[] = {
      {"the stop question", {hardware(), measuring()}, true, DialogKind::ConfirmStop},
      {"the graphics question",
       {hardware(), measuring(), message::AskGraphics{10, 30}},
       false,
       DialogKind::GraphicsQuestion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_over(c.state);
    // On the measuring screen a close request is what opens the stop question.
    if (c.close_first) close_requested(app, effects);
    ASSERT_EQ(app.dialog.kind, c.dialog);
    // Stop is still among the hit rectangles, so move_to finds it, yet the pointer must not light
    // it.
    move_to(ControlId::Stop);  // the panel's Stop, dimmed behind the dialog
    EXPECT_EQ(app.hovered, ControlId::None);
    EXPECT_FALSE(effects.pointer_hand);
    click(ControlId::Stop);
    EXPECT_EQ(app.dialog.kind, c.dialog);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(STOP_REQUESTED.load());
  }
}

// The second click of a double click on Start lands on the Measuring screen's Stop, which
// stands where Start stood: it was meant for Start, and asks nothing.
TEST_F(Input, ASecondClickSoonerThanADoubleClickDoesNotActOnWhatCameUnderThePointer) {
  using namespace std::chrono_literals;
  const std::vector<UiMessage> ready = {hardware()};
  // Stop on the measuring screen stands at the same point as Start on the ready screen; the
  // assertion checks this before any case runs.
  const auto [x, y] = centre_in({hardware(), measuring()}, {}, ControlId::Stop);
  ASSERT_EQ(hit_test(frame_of(ready).view.hit_rects, x, y), ControlId::Start);
  const struct {
    const char* name;
    std::chrono::milliseconds after_the_change;  // from the first release to the second press
    std::chrono::milliseconds double_click_time;
    DialogKind dialog_after;
  } cases[] = {
      {"a double click", 50ms, 500ms, DialogKind::None},
      {"just within the double-click time", 499ms, 500ms, DialogKind::None},
      {"two clicks further apart", 500ms, 500ms, DialogKind::ConfirmStop},
      {"a desktop with a longer double-click time", 600ms, 800ms, DialogKind::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_over(ready);
    app.double_click_time = c.double_click_time;
    pointer_moved(app, effects, x, y);
    // The presses and releases are sent directly, not through button, so the clock moves only by
    // the times below.
    left_button(app, effects, true, x, y);
    effects.clock += 40ms;
    left_button(app, effects, false, x, y);
    // The second press comes 40 ms plus this gap after the first. From the cases, a gap below the
    // double-click time (499 of 500 ms) is ignored, and a gap equal to it (500 of 500 ms) opens
    // the stop question.
    effects.clock += c.after_the_change;
    left_button(app, effects, true, x, y);
    effects.clock += 40ms;
    left_button(app, effects, false, x, y);
    // The first click always starts the run, giving one answer, whatever the second click does.
    EXPECT_EQ(app.screen, Screen::Measuring);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(app.dialog.kind, c.dialog_after);
  }
}

// One step of the pointer: a move to, a press or a release at the centre of `at`; the pointer
// leaving the window; the window's close request.
enum class Step { Move, Leave, Press, Release, Close };
struct PointerStep {
  Step step;
  // The default target is the scene picture, so {Move} alone means a move onto it.
  ControlId at = SCENE_PICTURE;
};

struct PointerCase {
  std::string name;
  std::vector<UiMessage> state;
  std::vector<PointerStep> steps;
  Screen screen_after;
  DialogKind dialog_after;
  // The stop flag and answer count expected to be unchanged unless a case says otherwise.
  bool stopped = false;
  std::size_t answers = 0;
};

// The button acts where its event is, however the pointer got there: no motion need come first.
TEST_F(Input, PressAndReleaseActWhereTheButtonEventsAre) {
  using enum Step;
  const ControlId stop = ControlId::Stop;
  const std::vector<PointerCase> cases = {
      {"onto Stop straight from the scene picture",
       scene_running(),
       {{Move}, {Press, stop}, {Release, stop}},
       Screen::SceneRunning,
       DialogKind::ConfirmStop},
      {"onto Stop from outside the window",
       scene_running(),
       {{Move}, {Leave}, {Press, stop}, {Release, stop}},
       Screen::SceneRunning,
       DialogKind::ConfirmStop},
      {"pressed on Stop, released over the scene picture",
       scene_running(),
       {{Move, stop}, {Press, stop}, {Release}},
       Screen::SceneRunning,
       DialogKind::None},
      {"pressed over the scene picture, released on Stop",
       scene_running(),
       {{Move}, {Press}, {Release, stop}},
       Screen::SceneRunning,
       DialogKind::None},
      {"onto the question's Stop from the scene picture",
       scene_running(),
       {{Move}, {Close}, {Press, ControlId::StopConfirmed}, {Release, ControlId::StopConfirmed}},
       Screen::SceneRunning,
       DialogKind::None,
       true},
      {"onto Keep measuring from outside the window",
       scene_running(),
       {{Close}, {Leave}, {Press, ControlId::KeepMeasuring}, {Release, ControlId::KeepMeasuring}},
       Screen::SceneRunning,
       DialogKind::None},
      {"onto Start from outside the window",
       {hardware()},
       {{Leave}, {Press, ControlId::Start}, {Release, ControlId::Start}},
       Screen::Measuring,
       DialogKind::None,
       false,
       1},
      {"pressed on Start, released on the scenes switch after leaving the window",
       {hardware()},
       {{Press, ControlId::Start}, {Leave}, {Release, ControlId::ToggleScenes}},
       Screen::Ready,
       DialogKind::None},
      {"onto Continue from outside the window",
       {hardware(), measuring(), message::AskGraphics{10, 30}},
       {{Leave}, {Press, ControlId::Continue}, {Release, ControlId::Continue}},
       Screen::Measuring,
       DialogKind::None,
       false,
       1},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_over(c.state);
    for (const PointerStep& s : c.steps) {
      switch (s.step) {
        // Steps run in order against the same window, each through the helpers that redraw and
        // advance the clock.
        case Move: move_to(s.at); break;
        case Leave: pointer_left(app, effects); break;
        case Press: button(true, s.at); break;
        case Release: button(false, s.at); break;
        case Close: close_requested(app, effects); break;
      }
    }
    EXPECT_EQ(app.screen, c.screen_after);
    EXPECT_EQ(app.dialog.kind, c.dialog_after);
    EXPECT_EQ(STOP_REQUESTED.load(), c.stopped);
    EXPECT_EQ(answers.size(), c.answers);
  }
}

// What a click did, as far as the run and the window see it.
struct Outcome {
  Screen screen;
  DialogKind dialog;
  std::size_t answers;
  bool stop, scenes_off, exit;
  std::uint8_t exit_code;
  std::vector<std::string> opened;

  // Compared field by field, so two outcomes match only if screen, dialog, answer count, stop
  // flag, switch, exit request, exit code and every opened page agree.
  bool operator==(const Outcome&) const = default;
};
// Lets gtest print an Outcome in a failure message instead of raw bytes.
void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "screen " << static_cast<int>(o.screen) << ", dialog " << static_cast<int>(o.dialog) << ", " << o.answers
       << " answer(s), stop " << o.stop << ", scenes off " << o.scenes_off << ", exit " << o.exit << " with "
       << static_cast<int>(o.exit_code) << ", " << o.opened.size() << " page(s) opened";
}

// Every control of every screen and dialog does the same when the pointer jumped onto it from
// outside the window as when it moved there.
TEST_F(Input, EveryControlActsTheSameHoweverThePointerCame) {
  const struct {
    const char* name;
    std::vector<UiMessage> state;
    bool close_first;  // the close request's dialog over the screen
  } states[] = {
      {"Ready", {hardware()}, false},
      {"Measuring", {hardware(), measuring()}, false},
      {"the stop question", {hardware(), measuring()}, true},
      {"the graphics question", {hardware(), measuring(), message::AskGraphics{10, 30}}, false},
      {"a scene", scene_running(), false},
      {"the stop question over a scene", scene_running(), true},
      {"the close question while sending", {hardware(), message::Findings{}}, true},
      {"Sent", {hardware(), sent("https://q.example/r/R")}, false},
      {"NotSent", {hardware(), not_sent(0)}, false},
      {"Stopped", {hardware(), measuring(), message::Stopped{}}, false},
  };
  // Each click starts over, so both ways of arriving act on the same fresh state. The jump moves
  // to (1, 1), then leaves the window, so the press arrives with no motion over the control.
  const auto click_on = [&](const auto& state, ControlId id, bool jumped) {
    start_over(state.state);
    if (state.close_first) close_requested(app, effects);
    if (jumped) {
      pointer_moved(app, effects, 1, 1);
      pointer_left(app, effects);
      button(true, id);
      button(false, id);
    } else {
      click(id);
    }
    return Outcome{app.screen,     app.dialog.kind,        answers.size(), STOP_REQUESTED.load(),
                   app.scenes_off, effects.exit_requested, app.exit_code,  effects.opened};
  };
  // Every rectangle the state draws is tried, the dimmed screen's behind a dialog included. Those
  // must do nothing both ways.
  for (const auto& state : states) {
    start_over(state.state);
    if (state.close_first) close_requested(app, effects);
    const std::vector<HitRect> drawn = app.view.hit_rects;
    ASSERT_FALSE(drawn.empty()) << state.name;
    for (const HitRect& control : drawn) {
      SCOPED_TRACE(std::string(state.name) + ", control " + std::to_string(static_cast<int>(control.id)));
      const Outcome moved = click_on(state, control.id, false);
      EXPECT_EQ(click_on(state, control.id, true), moved);
    }
  }
}

struct KeyCase {
  std::string name;
  std::vector<UiMessage> state;
  Key key;
  Screen screen_after;
  DialogKind dialog_after;
  std::size_t answers = 0;
  // No value means the key must not ask the window to exit.
  std::optional<std::uint8_t> exit_code = std::nullopt;
  std::vector<std::string> opened = {};
};

TEST_F(Input, KeysReachOnlyTheControlsTheScreenDraws) {
  // From the cases: Enter and Escape leave the graphics question open, so only its buttons answer
  // it. Enter on Sent opens the address, fragment included, and only when there is one. On NotSent
  // and Stopped, Enter exits with the exit code the screen gives (0 for NotSent, 3 for Stopped).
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
    start_over(c.state);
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
  // From the cases: Detecting, Ready and Stopped exit with 3, Sent with 0, and NotSent with its
  // message's code. Measuring asks with the stop question, which also replaces an open graphics
  // question, and sending asks with the close question.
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
    start_over(c.state);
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
  // A close while measuring asks first and marks the window to close once the run has stopped.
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

  // The marked close takes effect only when the Stopped message arrives, with exit code 3.
  EXPECT_EQ(apply_ui_message(app, message::Stopped{}, T0), AfterMessage::CloseWindow);
  EXPECT_EQ(app.exit_code, 3);
}

TEST_F(Input, ClosingWhileSendingEndsWithZeroOnlyWhenConfirmed) {
  show({hardware(), message::Findings{}});
  close_requested(app, effects);
  // Escape answers the close question as keep sending, with no exit.
  key_pressed(app, effects, Key::Escape);  // keep sending
  EXPECT_EQ(app.dialog.kind, DialogKind::None);
  EXPECT_FALSE(effects.exit_requested);
  close_requested(app, effects);
  click(ControlId::CloseWhileSending);
  EXPECT_TRUE(effects.exit_requested);
  // Confirming the close while sending exits with 0.
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(Input, TheGraphicsQuestionIsAnsweredByItsButtons) {
  for (const bool proceed : {true, false}) {
    start_over({hardware(), measuring(), message::AskGraphics{10, 30}});
    // Continue answers proceed true and SkipGraphics answers false. Either one closes the dialog
    // with exactly one answer.
    click(proceed ? ControlId::Continue : ControlId::SkipGraphics);
    EXPECT_EQ(app.dialog.kind, DialogKind::None);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<QuestionAnswer>(answers[0]).proceed, proceed);
  }
}

}  // namespace
}  // namespace quorvalen::ui
