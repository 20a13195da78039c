/*
 * Applies each run-thread message to the window state through visitors. MessageApplier handles the
 * top-level message and hands step updates to StepApplier and scene updates to SceneApplier.
 * apply_ui_message then decides whether the window closes or is shown. Panels are indexed by
 * section, so each handler that takes a section byte checks it with has_panel first. Between
 * messages, update_elapsed and update_countdown refresh the shown times before a render, and
 * needs_clock_tick and next_clock_tick tell the event loop when to wake next.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {

namespace {

// Sections arrive as bytes from the measuring parts; one without a panel changes no panel.
bool has_panel(Section section) { return static_cast<std::size_t>(section) < SECTION_COUNT; }

// Processor and Memory are measured by one part: a unit or step of one of them makes a
// running other one idle.
void pair_processor_panels(WindowApp& app, Section section) {
  // The panel that takes over clears idle; the other one turns idle only if it is Running.
  // Example: Memory running when a Processor step begins gives Processor idle false and Memory
  // idle true.
  auto hand_over = [&](Section to, Section from) {
    app.panel(to).idle = false;
    if (app.panel(from).state == PanelState::Running) app.panel(from).idle = true;
  };
  switch (section) {
    case Section::Processor: hand_over(Section::Processor, Section::Memory); break;
    case Section::Memory: hand_over(Section::Memory, Section::Processor); break;
    case Section::Graphics:
    case Section::Drive: app.panel(section).idle = false; break;
    case Section::None: break;
  }
}

// Ended states (NoCard, NoDrive, Skipped) keep their reason; Waiting, Running and Done all become
// Done.
void finish_panel(Panel& panel) {
  if (panel.state > PanelState::Skipped) panel.state = PanelState::Done;
  panel.idle = false;
}

void mark_phases_done(WindowApp& app) {
  for (SendPhaseLine& line : app.send_phases) line.done = true;
}

// NaN would pass through std::clamp unchanged, so it is mapped to 0 first; otherwise 1.3 becomes 1
// and -0.2 becomes 0.
float clamp_fraction(float fraction) { return std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f); }

struct StepApplier {
  WindowApp& app;

  void operator()(const step_update::SectionSize& update) {
    if (!has_panel(update.section)) return;
    Panel& p = app.panel(update.section);
    // Raising to steps_started keeps the total never below the steps already counted: 5 started
    // and a size of 3 gives 5.
    p.steps_total = std::max(p.steps_started, update.steps);
  }

  void operator()(step_update::SectionBegins& update) {
    app.current_section = update.section;
    if (!has_panel(update.section)) return;
    pair_processor_panels(app, update.section);
    Panel& p = app.panel(update.section);
    p.state = PanelState::Running;
    // The previous unit is listed only when it had a label, differs from the new one and is not
    // listed yet, so a repeated begin of the same unit adds nothing.
    if (!p.unit_label.empty() && p.unit_label != update.label &&
        std::find(p.finished_units.begin(), p.finished_units.end(), p.unit_label) == p.finished_units.end()) {
      p.finished_units.push_back(std::move(p.unit_label));
    }
    // index counts from 1, so unit 3 of 4 becomes unit_index 2, and an index of 0 is held at 0
    // instead of wrapping.
    p.unit_index = update.index == 0 ? 0 : update.index - 1;
    p.unit_count = std::max<std::uint64_t>(update.total, 1);
    p.unit_label = std::move(update.label);
    p.steps_total = update.steps;
    p.steps_started = 0;
    p.step_id.clear();
  }

  void operator()(step_update::StepStarted& update) {
    app.screen = Screen::Measuring;
    app.current_section = update.section;
    if (!has_panel(update.section)) return;
    pair_processor_panels(app, update.section);
    Panel& p = app.panel(update.section);
    p.state = PanelState::Running;
    if (p.steps_started < UINT64_MAX) ++p.steps_started;
    // A step beyond the announced size widens the total: 4 started of 3 gives 4 of 4.
    p.steps_total = std::max(p.steps_total, p.steps_started);
    p.step_id = std::move(update.step_id);
  }

  void operator()(const step_update::SectionStatus& update) {
    // Only the states a view can show are taken.
    if (has_panel(update.section) && update.state <= PanelState::Done) app.panel(update.section).state = update.state;
  }
};

void start_scene(WindowApp& app, scene_update::Start& start) {
  // Progress starts empty for every Start; only rates and preview are carried over, and only for
  // the same title and subtitle.
  SceneState next{std::move(start.title), std::move(start.subtitle), {}, {}, {}, {}, start.in_window};
  const bool same_scene = app.scene && app.scene->title == next.title && app.scene->subtitle == next.subtitle;
  if (same_scene) {
    next.fps = app.scene->fps;
    next.avg_fps = app.scene->avg_fps;
    next.preview = app.scene->preview;
  }
  if (next.subtitle.empty()) {
    // A second Start of the same physics scene (shown after its precomputation) goes on
    // where it was.
    if (!same_scene) {
      // Example: physics scene 0 running and a Start with another title and an empty subtitle
      // resets the fraction and sets physics_index 1; with no physics running the index stays, and
      // it never passes 2.
      app.physics_fraction = 0;
      if (app.physics_running) app.physics_index = std::min<std::uint32_t>(app.physics_index + 1, 2);
    }
    app.physics_running = true;
  }
  app.scene = std::move(next);
  app.screen = Screen::SceneRunning;
}

struct SceneApplier {
  WindowApp& app;

  void operator()(const scene_update::Rates& rates) {
    if (!app.scene) return;
    // An invalid reading keeps the last fps shown, while avg_fps is taken every time.
    if (rates.fps_valid == 1) app.scene->fps = rates.fps;
    app.scene->avg_fps = rates.avg_fps;
  }

  void operator()(const scene_update::Progress& progress) {
    const float f = clamp_fraction(progress.fraction);
    if (app.scene) app.scene->progress = f;
    app.physics_fraction = f;
  }

  void operator()(scene_update::Preview& preview) {
    if (app.scene) app.scene->preview = std::move(preview.image);
  }

  void operator()(const scene_update::End&) {
    if (app.physics_running) {
      app.physics_running = false;
      app.physics_done = true;
      app.physics_index = 2;
    }
    app.scene.reset();
    // Only a scene screen falls back to Measuring; an End after the screen moved on, say to
    // Stopped, leaves it.
    if (app.screen == Screen::SceneRunning) app.screen = Screen::Measuring;
  }

  void operator()(scene_update::Start& start) { start_scene(app, start); }
};

struct MessageApplier {
  WindowApp& app;
  MonotonicClock::time_point now;

  void operator()(message::Hardware& m) {
    app.panel(Section::Processor).unit_count = 1;
    app.panel(Section::Memory).unit_count = 1;
    // A count of 0 cards or drives still gives one unit.
    app.panel(Section::Graphics).unit_count = std::max<std::uint64_t>(m.summary.card_count, 1);
    app.panel(Section::Drive).unit_count = std::max<std::uint64_t>(m.summary.drive_count, 1);
    app.hardware = std::move(m.summary);
    if (app.screen == Screen::Detecting) app.screen = Screen::Ready;
  }

  void show_not_sent(std::string& title, std::vector<std::string>& texts, std::uint8_t code) {
    app.not_sent = NotSentInfo{std::move(title), std::move(texts), code};
    app.dialog = {};
    app.screen = Screen::NotSent;
  }
  void operator()(message::Problem& m) { show_not_sent(m.title, m.texts, m.code); }
  void operator()(message::NotSent& m) { show_not_sent(m.title, m.texts, m.code); }

  void operator()(const message::PartStarted& m) {
    if (!app.clock_start) app.clock_start = now;
    app.screen = Screen::Measuring;
    // Ended panels stay ended; only Waiting, Running or Done ones become Running.
    if (has_panel(m.section) && app.panel(m.section).state >= PanelState::Waiting) {
      app.panel(m.section).state = PanelState::Running;
    }
  }

  void operator()(const message::PartFinished& m) {
    if (has_panel(m.section)) finish_panel(app.panel(m.section));
    // Memory is measured by the Processor part, so its panel finishes with it.
    if (m.section == Section::Processor) finish_panel(app.panel(Section::Memory));
    if (app.current_section == m.section ||
        (app.current_section == Section::Memory && m.section == Section::Processor)) {
      app.current_section = Section::None;
    }
  }

  void operator()(message::Step& m) { std::visit(StepApplier{app}, m.update); }

  void operator()(const message::AskGraphics& m) {
    app.dialog = {DialogKind::GraphicsQuestion, m.minutes, m.countdown_s};
    // The deadline is fixed here and update_countdown recomputes countdown_s from it, so late
    // renders do not drift: countdown_s 30 gives a deadline 30 s after now.
    app.question_deadline = now + std::chrono::seconds(m.countdown_s);
  }

  void operator()(const message::WithdrawQuestion&) {
    // A confirm dialog open at the time stays; only the graphics question is withdrawn.
    if (app.dialog.kind == DialogKind::GraphicsQuestion) app.dialog = {};
  }

  void operator()(message::Scene& m) { std::visit(SceneApplier{app}, m.update); }

  void operator()(const message::Findings&) {
    for (Panel& p : app.panels) {
      if (p.state > PanelState::Skipped) p.state = PanelState::Done;
    }
    app.current_section = Section::None;
    app.screen = Screen::Sending;
    if (app.dialog.kind == DialogKind::ConfirmStop) app.dialog = {};
    // A close still pending when the findings arrive is dropped, so a later Stopped no longer
    // closes the window.
    app.stop_requested = false;
    app.close_after_stop = false;
  }

  void operator()(const message::SendPhase& m) {
    app.screen = Screen::Sending;
    mark_phases_done(app);
    app.send_phases.push_back({false, m.phase});
  }

  void operator()(message::Sent& m) {
    mark_phases_done(app);
    app.sent = std::move(m.info);
    app.dialog = {};
    app.screen = Screen::Sent;
  }

  void operator()(message::EarlierRuns& m) { app.earlier_runs = std::move(m.texts); }

  void operator()(const message::Stopped&) {
    app.dialog = {};
    app.stop_requested = false;
    app.screen = Screen::Stopped;
  }
};

bool is_busy(Screen screen) {
  return screen == Screen::Measuring || screen == Screen::SceneRunning || screen == Screen::Sending;
}

}  // namespace

AfterMessage apply_ui_message(WindowApp& app, UiMessage message, MonotonicClock::time_point now) {
  std::visit(MessageApplier{app, now}, message);
  // Stopped with close_after_stop set returns CloseWindow before the hover reset, with exit_code
  // set to 3.
  if (app.screen == Screen::Stopped && app.close_after_stop) {
    app.exit_code = 3;
    return AfterMessage::CloseWindow;
  }
  // The busy screens draw no hover, so none may linger from before.
  if (is_busy(app.screen) && app.dialog.kind == DialogKind::None) app.hovered = ControlId::None;
  return AfterMessage::Show;
}

void update_elapsed(WindowApp& app, MonotonicClock::time_point now) {
  if (!app.clock_start) return;
  const auto since = now - *app.clock_start;
  // Whole seconds stay exact in the double and the remainder is added: 2.5 s gives 2 + 500000000 /
  // 1e9 = 2.5.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
  app.elapsed_s =
      static_cast<double>(whole.count()) +
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole).count()) / 1e9;
}

void update_countdown(WindowApp& app, MonotonicClock::time_point now) {
  if (app.dialog.kind != DialogKind::GraphicsQuestion || !app.question_deadline) return;
  // Rounded up, so 2.1 s left shows 3 and only a passed deadline shows 0; negative values clamp to
  // 0.
  const auto left = std::chrono::ceil<std::chrono::seconds>(*app.question_deadline - now).count();
  app.dialog.countdown_s =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::uint32_t>::max()));
}

bool needs_clock_tick(const WindowApp& app) {
  if (app.dialog.kind == DialogKind::GraphicsQuestion) return true;
  if (!app.clock_start) return false;
  return app.screen == Screen::Measuring || (app.screen == Screen::SceneRunning && app.scene && !app.scene->in_window);
}

MonotonicClock::time_point next_clock_tick(const WindowApp& app, MonotonicClock::time_point now) {
  const MonotonicClock::time_point tick = now + CLOCK_TICK;
  // A deadline already reached is ignored and ticks go on every 125 ms; a deadline 40 ms away wins
  // over the tick.
  if (app.dialog.kind == DialogKind::GraphicsQuestion && app.question_deadline && *app.question_deadline > now) {
    return std::min(tick, *app.question_deadline);
  }
  return tick;
}

}  // namespace quorvalen::ui
