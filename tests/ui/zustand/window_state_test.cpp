// The window state driven by the run thread's messages through whole runs, checked after
// every message together with the clickable areas the view draws for it.
#include <gtest/gtest.h>

#include <functional>

#include "scripted_states.h"
#include "ui/ansicht/view_frame.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {
namespace {

// Every message in these tests is stamped with this one monotonic time point, so clock starts and
// countdowns can be compared exactly against offsets from it.
const MonotonicClock::time_point T0{std::chrono::seconds(500)};

using Ids = std::vector<ControlId>;

// The ids of the frame's clickable areas in drawing order, each checked to lie on the canvas.
Ids drawn_controls(WindowApp& app) {
  // The bounds check below uses the same 800 by 600, so the two must change together.
  Leinwand canvas(800, 600);
  // Drawing stores the frame in app.view, and the step checks that read app.view.scene_rect see
  // the frame drawn here.
  app.view = draw_view(canvas, app.fonts, app, 1.0f, app.hovered);
  Ids ids;
  for (const HitRect& r : app.view.hit_rects) {
    // Any area reaching past the canvas fails the test, with the control's id printed as a number.
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 800 && r.y + r.h <= 600) << static_cast<int>(r.id);
    ids.push_back(r.id);
  }
  return ids;
}

// One step of a scripted run. What labels the trace, act changes the app (mostly by sending one
// message), screen and controls are what must hold afterwards, and check adds step-specific
// expectations, doing nothing by default.
struct RunStep {
  std::string what;
  std::function<void(WindowApp&)> act;
  Screen screen;
  Ids controls;
  std::function<void(const WindowApp&)> check = [](const WindowApp&) {};
};

// Turns a message into a step action that applies it at T0 and expects a redraw
// (AfterMessage::Show) for it.
std::function<void(WindowApp&)> send(UiMessage m) {
  return [m](WindowApp& app) { EXPECT_EQ(apply_ui_message(app, m, T0), AfterMessage::Show); };
}

// Shorthands that wrap a step or scene update in the message the window receives; started gives a
// step id and its section.
UiMessage step(StepUpdate update) { return message::Step{std::move(update)}; }
UiMessage started(const char* id, Section section) { return step(step_update::StepStarted{id, section}); }
UiMessage scene(SceneUpdate update) { return message::Scene{std::move(update)}; }

const Panel& panel(const WindowApp& app, Section s) { return app.panel(s); }

// All steps act on one app, so each starts from the state the previous one left and their order
// matters. After acting, the screen is compared, the view is redrawn and its controls compared,
// and only then the check runs.
void run_steps(WindowApp& app, const std::vector<RunStep>& steps) {
  for (const RunStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(app);
    EXPECT_EQ(app.screen, s.screen);
    EXPECT_EQ(drawn_controls(app), s.controls);
    s.check(app);
  }
}

// From detection to the measuring of the first card, with the graphics question twice.
std::vector<RunStep> run_until_graphics() {
  // While measuring with no dialog open, Stop is the only clickable area; the steps expecting that
  // share this list.
  const Ids stop{ControlId::Stop};
  return {
      {"detecting", [](WindowApp&) {}, Screen::Detecting, {}},
      {"hardware",
       send(message::Hardware{sample_summary()}),
       Screen::Ready,
       {ControlId::ToggleScenes, ControlId::Start},
       [](const WindowApp& app) {
         // The sample hardware summary gives these unit counts; the card steps later count against
         // the 2 set here.
         EXPECT_EQ(panel(app, Section::Graphics).unit_count, 2u);
         EXPECT_EQ(panel(app, Section::Drive).unit_count, 2u);
         EXPECT_EQ(panel(app, Section::Processor).unit_count, 1u);
       }},
      {"processor part starts", send(message::PartStarted{Section::Processor}), Screen::Measuring, stop,
       [](const WindowApp& app) {
         // Starting the first part sets the clock start to the message time, and sections not yet
         // reached stay Waiting.
         EXPECT_EQ(app.clock_start, T0);
         EXPECT_EQ(panel(app, Section::Processor).state, PanelState::Running);
         EXPECT_EQ(panel(app, Section::Memory).state, PanelState::Waiting);
       }},
      {"processor steps planned", send(step(step_update::SectionSize{14, Section::Processor})), Screen::Measuring, stop,
       [](const WindowApp& app) { EXPECT_EQ(panel(app, Section::Processor).steps_total, 14u); }},
      {"idle check", send(started("vorpruefung", Section::Processor)), Screen::Measuring, stop,
       [](const WindowApp& app) {
         EXPECT_EQ(panel(app, Section::Processor).steps_started, 1u);
         EXPECT_EQ(app.current_section, Section::Processor);
       }},
      {"memory step", send(started("cpu_mem_bw_nt", Section::Memory)), Screen::Measuring, stop,
       [](const WindowApp& app) {
         // A step started in another section marks the previously running section idle, and going
         // back flips both flags again.
         EXPECT_TRUE(panel(app, Section::Processor).idle);
         EXPECT_FALSE(panel(app, Section::Memory).idle);
         EXPECT_EQ(panel(app, Section::Memory).state, PanelState::Running);
         EXPECT_EQ(panel(app, Section::Memory).steps_total, 1u);  // raised to the steps started
       }},
      {"processor again", send(started("cpu_int_scalar_1t", Section::Processor)), Screen::Measuring, stop,
       [](const WindowApp& app) {
         EXPECT_FALSE(panel(app, Section::Processor).idle);
         EXPECT_TRUE(panel(app, Section::Memory).idle);
         EXPECT_EQ(panel(app, Section::Processor).step_id, "cpu_int_scalar_1t");
       }},
      {"processor part ends", send(message::PartFinished{Section::Processor}), Screen::Measuring, stop,
       [](const WindowApp& app) {
         // Finishing the part ends the memory section as well and clears its idle flag, and no
         // section is current afterwards.
         EXPECT_EQ(panel(app, Section::Processor).state, PanelState::Done);
         EXPECT_EQ(panel(app, Section::Memory).state, PanelState::Done);
         EXPECT_FALSE(panel(app, Section::Memory).idle);
         EXPECT_EQ(app.current_section, Section::None);
       }},
      {"graphics part starts", send(message::PartStarted{Section::Graphics}), Screen::Measuring, stop},
      {"graphics question",
       send(message::AskGraphics{10, 30}),
       Screen::Measuring,
       {ControlId::Stop, ControlId::Continue, ControlId::SkipGraphics},
       [](const WindowApp& app) {
         // The first number lands in the dialog's minutes and the second in its countdown seconds,
         // as the countdown test reads them; Continue and SkipGraphics are drawn after Stop.
         EXPECT_EQ(app.dialog, (Dialog{DialogKind::GraphicsQuestion, 10, 30}));
       }},
      {"question times out", send(message::WithdrawQuestion{}), Screen::Measuring, stop,
       [](const WindowApp& app) { EXPECT_EQ(app.dialog.kind, DialogKind::None); }},
      {"asked again",
       send(message::AskGraphics{12, 30}),
       Screen::Measuring,
       {ControlId::Stop, ControlId::Continue, ControlId::SkipGraphics}},
      // The window closes the dialog itself when Continue is clicked.
      {"answered", [](WindowApp& app) { app.dialog = {}; }, Screen::Measuring, stop},
      {"first card", send(step(step_update::SectionBegins{"AMD Radeon RX 7900 XTX", 1, 2, 8, Section::Graphics})),
       Screen::Measuring, stop,
       [](const WindowApp& app) {
         // The begin message's 1 of 2 becomes the zero-based unit_index 0, its label the
         // unit_label and its 8 the planned steps.
         const Panel& p = panel(app, Section::Graphics);
         EXPECT_EQ(p.unit_label, "AMD Radeon RX 7900 XTX");
         EXPECT_EQ(p.unit_index, 0u);
         EXPECT_EQ(p.unit_count, 2u);
         EXPECT_EQ(p.steps_total, 8u);
         EXPECT_TRUE(p.finished_units.empty());
       }},
      {"first kernel", send(started("gpu_fp32_fma", Section::Graphics)), Screen::Measuring, stop},
  };
}

std::vector<RunStep> scenes_and_rest_of_run() {
  const Ids stop{ControlId::Stop};
  return {
      {"card scene starts", send(scene(scene_update::Start{"Burnout", "Radeon RX 7900 XTX", true})),
       Screen::SceneRunning, stop,
       [](const WindowApp& app) {
         ASSERT_TRUE(app.view.scene_rect.has_value());
         EXPECT_EQ(app.view.scene_rect->x, 261);  // column 260 + one line
         EXPECT_EQ(app.view.scene_rect->y, 65);
         // Width and height fill the rest of the 800 by 600 canvas: 800 − 261 = 539 and 600 − 65 =
         // 535.
         EXPECT_EQ(app.view.scene_rect->w, 539);
         EXPECT_EQ(app.view.scene_rect->h, 535);
         // This scene, started with its third field true, gets a rect on the canvas and does not
         // set physics_running.
         EXPECT_FALSE(app.physics_running);
       }},
      {"rates", send(scene(scene_update::Rates{1, 58.5f, 60.25f})), Screen::SceneRunning, stop,
       [](const WindowApp& app) {
         EXPECT_EQ(app.scene->fps, 58.5f);
         EXPECT_EQ(app.scene->avg_fps, 60.25f);
       }},
      {"rates without a valid current rate", send(scene(scene_update::Rates{0, 3.0f, 59.0f})), Screen::SceneRunning,
       stop,
       [](const WindowApp& app) {
         // A first field of 0 keeps the current fps at its last value 58.5 but still takes the new
         // average 59.
         EXPECT_EQ(app.scene->fps, 58.5f);
         EXPECT_EQ(app.scene->avg_fps, 59.0f);
       }},
      {"scene ends", send(scene(scene_update::End{})), Screen::Measuring, stop,
       [](const WindowApp& app) {
         EXPECT_FALSE(app.scene.has_value());
         // Ending a card scene clears the scene without marking physics done.
         EXPECT_FALSE(app.physics_done);
       }},
      {"second card", send(step(step_update::SectionBegins{"AMD Radeon(TM) Graphics", 2, 2, 6, Section::Graphics})),
       Screen::Measuring, stop,
       [](const WindowApp& app) {
         // The second begin moves the previous label into finished_units and the index on to 1.
         EXPECT_EQ(panel(app, Section::Graphics).finished_units, std::vector<std::string>{"AMD Radeon RX 7900 XTX"});
         EXPECT_EQ(panel(app, Section::Graphics).unit_index, 1u);
       }},
      {"graphics part ends", send(message::PartFinished{Section::Graphics}), Screen::Measuring, stop,
       [](const WindowApp& app) { EXPECT_EQ(panel(app, Section::Graphics).state, PanelState::Done); }},
      {"drive part", send(step(step_update::SectionBegins{"/ Samsung SSD 990 PRO 2TB", 1, 2, 5, Section::Drive})),
       Screen::Measuring, stop},
      {"drive finds nothing", send(step(step_update::SectionStatus{PanelState::NoDrive, Section::Drive})),
       Screen::Measuring, stop},
      {"drive part ends", send(message::PartFinished{Section::Drive}), Screen::Measuring, stop,
       [](const WindowApp& app) { EXPECT_EQ(panel(app, Section::Drive).state, PanelState::NoDrive); }},
      {"physics scene precomputes", send(scene(scene_update::Start{"Gravel bed", "", false})), Screen::SceneRunning,
       stop,
       [](const WindowApp& app) {
         // A scene with an empty card and third field false starts precomputing: physics_running
         // is set, the index is 0, and no scene rect is drawn.
         EXPECT_TRUE(app.physics_running);
         EXPECT_EQ(app.physics_index, 0u);
         EXPECT_FALSE(app.view.scene_rect.has_value());
       }},
      {"physics progress", send(scene(scene_update::Progress{1.7f})), Screen::SceneRunning, stop,
       [](const WindowApp& app) {
         // Progress is clamped: 1.7 is stored as 1.0, both in physics_fraction and in the scene's
         // progress.
         EXPECT_EQ(app.physics_fraction, 1.0f);
         EXPECT_EQ(app.scene->progress, 1.0f);
       }},
      {"same physics scene shown", send(scene(scene_update::Start{"Gravel bed", "", true})), Screen::SceneRunning, stop,
       [](const WindowApp& app) {
         // Showing the same scene after precomputing keeps its fraction and index, and only now a
         // scene rect is drawn.
         EXPECT_EQ(app.physics_fraction, 1.0f);
         EXPECT_EQ(app.physics_index, 0u);
         EXPECT_TRUE(app.view.scene_rect.has_value());
       }},
      {"second physics scene", send(scene(scene_update::Start{"Podium", "", false})), Screen::SceneRunning, stop,
       [](const WindowApp& app) {
         EXPECT_EQ(app.physics_fraction, 0.0f);
         // A different physics scene moves the index to 1 and restarts the fraction at 0.
         EXPECT_EQ(app.physics_index, 1u);
       }},
      {"physics ends", send(scene(scene_update::End{})), Screen::Measuring, stop,
       [](const WindowApp& app) {
         EXPECT_FALSE(app.physics_running);
         EXPECT_TRUE(app.physics_done);
         // Ending physics counts the last scene too, so the index reaches 2 after two scenes, and
         // physics_done is set.
         EXPECT_EQ(app.physics_index, 2u);
       }},
      {"findings",
       send(message::Findings{}),
       Screen::Sending,
       {},
       [](const WindowApp& app) {
         EXPECT_EQ(panel(app, Section::Drive).state, PanelState::NoDrive);  // an ended state stays
         EXPECT_EQ(panel(app, Section::Graphics).state, PanelState::Done);
         // Findings switch to Sending with no clickable areas and no section current.
         EXPECT_EQ(app.current_section, Section::None);
       }},
      {"reading", send(message::SendPhase{0}), Screen::Sending, {}},
      {"fetching",
       send(message::SendPhase{1}),
       Screen::Sending,
       {},
       [](const WindowApp& app) {
         // Each phase message marks the earlier phases done: after phase 1 the list holds phase 0
         // done and phase 1 under way.
         EXPECT_EQ(app.send_phases, (std::vector<SendPhaseLine>{{true, 0}, {false, 1}}));
       }},
      // Closing while sending asks first.
      {"close asked",
       [](WindowApp& app) {
         // The window opens this dialog itself without any message, and its two buttons replace
         // the empty Sending controls.
         app.dialog = {DialogKind::ConfirmClose, 0, 0};
       },
       Screen::Sending,
       {ControlId::CloseWhileSending, ControlId::KeepSending}},
      {"keep sending", [](WindowApp& app) { app.dialog = {}; }, Screen::Sending, {}},
      {"earlier runs",
       send(message::EarlierRuns{{"Earlier run sent: https://results.quorvalen.example/r/2B7QK"}}),
       Screen::Sending,
       {}},
  };
}

TEST(WindowRun, ToTheResultPage) {
  WindowApp app = new_window_app();
  run_steps(app, run_until_graphics());
  run_steps(app, scenes_and_rest_of_run());
  SentInfo info;
  info.result_url = "https://results.quorvalen.example/r/7M2K9";
  info.run_id = "7M2K9";
  run_steps(app, {{"sent",
                   send(message::Sent{info}),
                   Screen::Sent,
                   {ControlId::OpenResultPage, ControlId::Close},
                   [](const WindowApp& app) {
                     // Sent completes the pending phase 1, and the one earlier-run line received
                     // before is still held.
                     EXPECT_EQ(app.send_phases, (std::vector<SendPhaseLine>{{true, 0}, {true, 1}}));
                     EXPECT_EQ(app.earlier_runs.size(), 1u);
                   }}});
}

TEST(WindowRun, NotSent) {
  WindowApp app = new_window_app();
  run_steps(app, run_until_graphics());
  run_steps(app, scenes_and_rest_of_run());
  run_steps(app, {{"not sent",
                   send(message::NotSent{"Not sent", {"Reason: timeout"}, 0}),
                   Screen::NotSent,
                   {ControlId::Close},
                   [](const WindowApp& app) {
                     // The message's title, lines and code are stored as sent, and the Close-only
                     // screen has no dialog.
                     EXPECT_EQ(app.not_sent, (NotSentInfo{"Not sent", {"Reason: timeout"}, 0}));
                     EXPECT_EQ(app.dialog.kind, DialogKind::None);
                   }}});
}

TEST(WindowRun, ProblemDuringTheMeasurement) {
  WindowApp app = new_window_app();
  run_steps(app, run_until_graphics());
  // A problem before findings jumps straight to the not-sent screen and keeps the problem's code
  // 1.
  run_steps(app, {{"problem",
                   send(message::Problem{"The run could not be saved", {"disk full"}, 1}),
                   Screen::NotSent,
                   {ControlId::Close},
                   [](const WindowApp& app) { EXPECT_EQ(app.not_sent->code, 1); }}});
}

TEST(WindowRun, StopInTheMiddle) {
  WindowApp app = new_window_app();
  run_steps(app, run_until_graphics());
  run_steps(app, {
                     {"stop asked",
                      [](WindowApp& a) {
                        // The window opens the stop dialog itself; Stop stays drawn beneath the
                        // two answers.
                        a.dialog = {DialogKind::ConfirmStop, 0, 0};
                      },
                      Screen::Measuring,
                      {ControlId::Stop, ControlId::StopConfirmed, ControlId::KeepMeasuring}},
                     // Confirmed: the window closes the dialog and marks the stop under way.
                     {"stop confirmed",
                      [](WindowApp& a) {
                        a.dialog = {};
                        // With stop_requested set the measuring screen draws no controls, and a
                        // step arriving afterwards does not bring Stop back.
                        a.stop_requested = true;
                      },
                      Screen::Measuring,
                      {}},
                     {"a step still comes", send(started("gpu_mem_linear", Section::Graphics)), Screen::Measuring, {}},
                     {"stopped",
                      send(message::Stopped{}),
                      Screen::Stopped,
                      {ControlId::Close},
                      [](const WindowApp& a) { EXPECT_FALSE(a.stop_requested); }},
                 });
}

TEST(WindowRun, StopAfterACloseRequestClosesTheWindow) {
  WindowApp app = new_window_app();
  run_steps(app, run_until_graphics());
  // The view is cleared first, so the empty hit_rects below show that the message itself draws
  // nothing into it.
  app.view = {};
  app.close_after_stop = true;
  app.stop_requested = true;
  // With close_after_stop set, Stopped asks to close the window instead of showing it, and sets
  // exit code 3.
  EXPECT_EQ(apply_ui_message(app, message::Stopped{}, T0), AfterMessage::CloseWindow);
  EXPECT_EQ(app.exit_code, 3);
  EXPECT_TRUE(app.view.hit_rects.empty());
}

TEST(WindowState, UnitsMoveToTheFinishedListOnce) {
  WindowApp app = new_window_app();
  auto begins = [&](const char* label) {
    apply_ui_message(app, step(step_update::SectionBegins{label, 1, 3, 4, Section::Drive}), T0);
  };
  begins("/ a");
  // Beginning the same label again does not finish it.
  begins("/ a");
  EXPECT_TRUE(app.panel(Section::Drive).finished_units.empty());
  begins("/ b");
  begins("/ a");
  begins("/ c");
  // Trace a, a, b, a, c: a is finished when b begins, b when a begins again, and a is not listed a
  // second time when c begins.
  EXPECT_EQ(app.panel(Section::Drive).finished_units, (std::vector<std::string>{"/ a", "/ b"}));
  EXPECT_EQ(app.panel(Section::Drive).unit_label, "/ c");
}

TEST(WindowState, StepCountsNeverFallBelowTheStarted) {
  WindowApp app = new_window_app();
  for (int i = 0; i < 3; ++i) apply_ui_message(app, started("ssd_seq_read_d1", Section::Drive), T0);
  apply_ui_message(app, step(step_update::SectionSize{2, Section::Drive}), T0);
  // Three started steps outweigh a planned size of 2, so the total stays 3.
  EXPECT_EQ(app.panel(Section::Drive).steps_total, 3u);
  apply_ui_message(app, step(step_update::SectionBegins{"/ a", 0, 0, 5, Section::Drive}), T0);
  // An index and count of 0 give unit_index 0 and unit_count 1, and the new unit starts its steps
  // from 0.
  EXPECT_EQ(app.panel(Section::Drive).unit_index, 0u);
  EXPECT_EQ(app.panel(Section::Drive).unit_count, 1u);
  EXPECT_EQ(app.panel(Section::Drive).steps_started, 0u);
}

TEST(WindowState, DialogsThatMessagesLeaveOpen) {
  WindowApp app = new_window_app();
  app.dialog = {DialogKind::ConfirmStop, 0, 0};
  // Withdrawing the question leaves a stop dialog open.
  apply_ui_message(app, message::WithdrawQuestion{}, T0);
  EXPECT_EQ(app.dialog.kind, DialogKind::ConfirmStop);

  app.stop_requested = true;
  app.close_after_stop = true;
  // Findings close the stop dialog and drop both a pending stop and close-after-stop.
  apply_ui_message(app, message::Findings{}, T0);
  EXPECT_EQ(app.dialog.kind, DialogKind::None);
  EXPECT_FALSE(app.stop_requested);
  EXPECT_FALSE(app.close_after_stop);

  // A graphics question open at that moment stays open through findings.
  app.dialog = {DialogKind::GraphicsQuestion, 10, 30};
  apply_ui_message(app, message::Findings{}, T0);
  EXPECT_EQ(app.dialog.kind, DialogKind::GraphicsQuestion);
}

TEST(WindowState, SceneUpdatesWithoutASceneChangeNothingButTheFraction) {
  WindowApp app = new_window_app();
  // Rates and Preview with no scene started create none.
  apply_ui_message(app, scene(scene_update::Rates{1, 60, 60}), T0);
  apply_ui_message(app, scene(scene_update::Preview{std::make_shared<ScenePreview>()}), T0);
  EXPECT_FALSE(app.scene.has_value());
  // Both a NaN progress and a negative one leave the fraction at 0.
  apply_ui_message(app, scene(scene_update::Progress{std::nanf("")}), T0);
  EXPECT_EQ(app.physics_fraction, 0.0f);
  apply_ui_message(app, scene(scene_update::Progress{-2}), T0);
  EXPECT_EQ(app.physics_fraction, 0.0f);
}

TEST(WindowState, ASceneStartedAgainKeepsItsRatesAndPreview) {
  WindowApp app = new_window_app();
  auto preview = std::make_shared<ScenePreview>();
  apply_ui_message(app, scene(scene_update::Start{"Jet", "Card", false}), T0);
  apply_ui_message(app, scene(scene_update::Rates{1, 30, 31}), T0);
  apply_ui_message(app, scene(scene_update::Preview{preview}), T0);
  apply_ui_message(app, scene(scene_update::Progress{0.5f}), T0);
  // Starting the same scene on the same card again keeps its fps and preview but drops the
  // progress.
  apply_ui_message(app, scene(scene_update::Start{"Jet", "Card", true}), T0);
  EXPECT_EQ(app.scene->fps, 30);
  EXPECT_EQ(app.scene->preview, preview);
  EXPECT_FALSE(app.scene->progress.has_value());
  // A different card name starts the scene afresh, without fps or preview.
  apply_ui_message(app, scene(scene_update::Start{"Jet", "Other card", true}), T0);
  EXPECT_FALSE(app.scene->fps.has_value());
  EXPECT_EQ(app.scene->preview, nullptr);
}

TEST(WindowState, BusyScreensForgetTheHoverUnlessADialogIsOpen) {
  WindowApp app = new_window_app();
  app.hovered = ControlId::Start;
  apply_ui_message(app, message::Hardware{sample_summary()}, T0);
  // Ready is not a busy screen: the hover on Start survives the hardware message.
  EXPECT_EQ(app.hovered, ControlId::Start);
  apply_ui_message(app, message::PartStarted{Section::Processor}, T0);
  // Starting a part clears the hover.
  EXPECT_EQ(app.hovered, ControlId::None);
  app.dialog = {DialogKind::ConfirmStop, 0, 0};
  app.hovered = ControlId::KeepMeasuring;
  apply_ui_message(app, started("vorlauf", Section::Processor), T0);
  // With a dialog open, the hover on its button is kept through further messages.
  EXPECT_EQ(app.hovered, ControlId::KeepMeasuring);
}

TEST(WindowState, SectionsWithoutAPanelChangeNoPanel) {
  WindowApp app = new_window_app();
  const auto before = std::vector<Panel>(std::begin(app.panels), std::end(app.panels));
  // A section, and below a state, cast from numbers that no panel uses; these messages change no
  // panel, though the screen still moves to Measuring.
  apply_ui_message(app, started("x", static_cast<Section>(7)), T0);
  apply_ui_message(app, step(step_update::SectionStatus{static_cast<PanelState>(9), Section::Drive}), T0);
  apply_ui_message(app, message::PartFinished{static_cast<Section>(200)}, T0);
  EXPECT_EQ(std::vector<Panel>(std::begin(app.panels), std::end(app.panels)), before);
  EXPECT_EQ(app.screen, Screen::Measuring);
}

TEST(MeasuringClock, RunsFromTheStartAndTicksOnlyWhereItIsShownAlone) {
  WindowApp app = new_window_app();
  // Before measuring starts no tick is needed, and updating the elapsed time leaves it at 0.
  EXPECT_FALSE(needs_clock_tick(app));
  update_elapsed(app, T0);
  EXPECT_EQ(app.elapsed_s, 0.0);
  apply_ui_message(app, message::PartStarted{Section::Processor}, T0);
  // Elapsed time counts from the PartStarted time: 62500 ms after T0 gives 62.5 s.
  update_elapsed(app, T0 + std::chrono::milliseconds(62500));
  EXPECT_DOUBLE_EQ(app.elapsed_s, 62.5);
  EXPECT_TRUE(needs_clock_tick(app));
  apply_ui_message(app, scene(scene_update::Start{"Jet", "Card", true}), T0);
  // A shown card scene covers the clock, so no tick is needed; a precomputing scene shows it
  // again, and after findings ticks stop.
  EXPECT_FALSE(needs_clock_tick(app));
  apply_ui_message(app, scene(scene_update::Start{"Gravel bed", "", false}), T0);
  EXPECT_TRUE(needs_clock_tick(app));
  apply_ui_message(app, message::Findings{}, T0);
  EXPECT_FALSE(needs_clock_tick(app));
}

// The question counts the seconds left on the window's clock, also over a scene shown in the
// child window, and stands at 0 once it has run out; the next wake-up comes no later than that.
TEST(GraphicsQuestion, CountsDownToZeroOnTheClockTicks) {
  using std::chrono::milliseconds;
  WindowApp app = new_window_app();
  apply_ui_message(app, message::Hardware{sample_summary()}, T0);
  apply_ui_message(app, message::PartStarted{Section::Graphics}, T0);
  apply_ui_message(app, scene(scene_update::Start{"Burnout", "Card", true}), T0);
  EXPECT_FALSE(needs_clock_tick(app));
  apply_ui_message(app, message::AskGraphics{10, 30}, T0);
  EXPECT_TRUE(needs_clock_tick(app));
  // Shown seconds are 30 minus the elapsed time, rounded up: 125 ms still shows 30, 1000 ms shows
  // 29, 12400 ms leaves 17.6, shown as 18, 29875 ms leaves 0.125, shown as 1, and from 30000 ms on
  // it stays 0.
  const struct {
    milliseconds after;
    std::uint32_t shown;
  } moments[] = {{milliseconds(0), 30},     {milliseconds(125), 30},  {milliseconds(1000), 29},
                 {milliseconds(12400), 18}, {milliseconds(29875), 1}, {milliseconds(30000), 0},
                 {milliseconds(45000), 0}};
  for (const auto& m : moments) {
    update_countdown(app, T0 + m.after);
    EXPECT_EQ(app.dialog.countdown_s, m.shown) << m.after.count() << " ms";
    // Ticks change only the seconds, never the minutes.
    EXPECT_EQ(app.dialog.minutes, 10u);
  }
  // The next wake-up is one CLOCK_TICK on, but is pulled in to the moment the countdown reaches 0
  // (29950 → 30000); past that moment the regular interval returns.
  EXPECT_EQ(next_clock_tick(app, T0), T0 + CLOCK_TICK);
  EXPECT_EQ(next_clock_tick(app, T0 + milliseconds(29950)), T0 + milliseconds(30000));
  EXPECT_EQ(next_clock_tick(app, T0 + milliseconds(30010)), T0 + milliseconds(30010) + CLOCK_TICK);

  // Asked again: counted from the new question on; withdrawn: no tick of its own.
  apply_ui_message(app, message::AskGraphics{12, 30}, T0 + milliseconds(60000));
  // The new question counts from its own message time: 10 s after it, 30 − 10 = 20.
  update_countdown(app, T0 + milliseconds(70000));
  EXPECT_EQ(app.dialog.countdown_s, 20u);
  apply_ui_message(app, message::WithdrawQuestion{}, T0 + milliseconds(70000));
  // With the question withdrawn and the card scene still shown, nothing needs a tick.
  EXPECT_FALSE(needs_clock_tick(app));
}

}  // namespace
}  // namespace quorvalen::ui
