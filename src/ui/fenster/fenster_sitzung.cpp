/*
 * Runs the main thread's side of window mode: run() opens the main window, then waits on the event
 * loop and hands each event to handle() until a closing action sets exit_. Envelopes from the run
 * thread go through apply_ui_message and show_changes. Window, pointer and key events go to the
 * input handling, which calls back through the WindowEffects methods below. show() presents the
 * frame, syncs the scene child window and pins or releases the window while a measuring or scene
 * screen is up. tick() keeps one wake-up time for the measuring clock's redraw, and that time
 * bounds each wait of the loop.
 */
#include "ui/fenster/fenster_sitzung.h"

#include "fehlerbericht/reports_folder.h"
#include "messlauf/result_page.h"
#include "ui/fenster/darstellung.h"
#include "ui/fenster/zeiger.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {
namespace {

// The screens during which save_window_placement keeps the window pinned in place.
bool pinned_screen(Screen screen) { return screen == Screen::Measuring || screen == Screen::SceneRunning; }

// True only for a scene message whose update is a Start; it is read before the message is moved
// into the state.
bool scene_start(const UiMessage& message) {
  const auto* scene = std::get_if<message::Scene>(&message);
  return scene != nullptr && std::holds_alternative<scene_update::Start>(scene->update);
}

// Return and keypad Enter both give Enter; any key other than these and Escape gives nothing and
// is ignored.
std::optional<Key> key_of(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    default: return std::nullopt;
  }
}

}  // namespace

FensterSitzung::FensterSitzung(Schriften fonts, AnswerSender answers, EreignisSchleife& loop,
                               std::shared_ptr<SzenenSitzung> scenes)
    : app_(std::move(fonts), std::move(answers)), loop_(loop), scenes_(std::move(scenes)) {}

int FensterSitzung::run() {
  open_window();
  while (!exit_) {
    tick();
    SDL_Event event;
    if (!loop_.next(event, wake_at_)) continue;  // the wake-up time came, or a wait slice ended
    // After one event, every event already queued is handled before the next tick, stopping as
    // soon as one of them asks to exit.
    handle(event);
    while (!exit_ && loop_.poll(event)) handle(event);
  }
  // Closing refuses later posts and drops envelopes still queued, so their senders stop waiting.
  loop_.close();
  // The error is taken out of the state, so it is filed once, and only when the exit code is 1.
  if (app_.exit_code == 1 && app_.window_error) file_window_report(*std::exchange(app_.window_error, std::nullopt));
  return app_.exit_code;
}

// A window that cannot be created ends the loop with exit code 1 and keeps the reason for the
// report. Otherwise the first frame is drawn while the window is still hidden and presented once
// it is shown.
void FensterSitzung::open_window() {
  auto created = Hauptfenster::create();
  if (!created) {
    app_.exit_code = 1;
    app_.window_error = "the window could not be created: " + created.fehler();
    request_exit();
    return;
  }
  window_ = std::move(created).wert();
  app_.scale = window_->scale();
  app_.double_click_time = double_click_time();
  render();
  window_->show();
  present();
}

// Example: with the clock ticking and wake_at_ at 10.000 s, a pass at 10.010 s redraws and then
// takes the next wake-up from next_clock_tick, while a pass at 9.990 s keeps 10.000 s. Once the
// clock stops ticking the wake-up is dropped, and the loop waits in plain slices.
void FensterSitzung::tick() {
  const MonotonicClock::time_point now = MonotonicClock::now();
  const bool ticking = needs_clock_tick(app_);
  if (wake_at_ && now >= *wake_at_) {
    wake_at_.reset();
    if (ticking) {
      render();
      present();
    }
  }
  // A wake-up already set stays, so a stream of other events does not hold the clock back.
  if (!ticking) {
    wake_at_.reset();
  } else if (!wake_at_) {
    wake_at_ = next_clock_tick(app_, now);
  }
}

// Envelopes are taken before the window check, so messages are still applied and acknowledged when
// no window exists; all other events need the window.
void FensterSitzung::handle(const SDL_Event& event) {
  if (std::unique_ptr<UiEnvelope> envelope = loop_.take_envelope(event)) return handle_envelope(std::move(envelope));
  if (!window_) return;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.windowID == window_->id()) handle_window_event(event.window);
      break;
    case SDL_MOUSEMOTION:
    case SDL_SYSWMEVENT: follow_pointer(app_, *this, event, window_->id(), window_->x11_window()); break;
    case SDL_KEYDOWN:
      // Key repeats are dropped, so holding Enter presses only once.
      if (event.key.repeat == 0) {
        if (std::optional<Key> key = key_of(event.key)) key_pressed(app_, *this, *key);
      }
      break;
    default: break;  // SDL_QUIT follows the close request, which is handled on its own
  }
}

void FensterSitzung::handle_envelope(std::unique_ptr<UiEnvelope> envelope) {
  const bool starts_scene = scene_start(envelope->message);
  if (apply_ui_message(app_, std::move(envelope->message), MonotonicClock::now()) == AfterMessage::CloseWindow) {
    request_exit();
    return;  // the waiting sender sees its reply dropped
  }
  show_changes(app_, *this);
  // The new title is up: the last picture of the scene before goes with it, and the child window
  // for the scene is placed now (or the window has none for it).
  if (starts_scene) {
    if (scene_window_) scene_window_->blank();
    scenes_->answer_scene_start();
  }
  // The reply is acknowledged only after the state, the frame and any scene start are handled, so
  // the waiting sender resumes after the window shows the change.
  if (envelope->reply) std::move(*envelope->reply).acknowledge();
}

// Moves and size changes of a pinned window are undone by hold_at; an exposure only presents the
// frame already drawn.
void FensterSitzung::handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // A window manager that ignores the size hints (or a tool) may resize a pinned window.
      if (auto fixed = fixed_window_rect()) window_->hold_at(*fixed);
      show_changes(app_, *this);  // the controls moved under the pointer
      break;
    case SDL_WINDOWEVENT_EXPOSED: present(); break;
    case SDL_WINDOWEVENT_MOVED:
      if (auto fixed = fixed_window_rect()) window_->hold_at(*fixed);
      break;
    case SDL_WINDOWEVENT_CLOSE: close_requested(app_, *this); break;
    default: break;
  }
}

// The frame goes up first, then the scene child window is synced to it, then the placement follows
// the current screen.
void FensterSitzung::show() {
  present();
  sync_scene();
  save_window_placement();
}

void FensterSitzung::render() {
  if (!window_) return;
  const auto [width, height] = window_->inner_size();
  render_window(app_, width, height, MonotonicClock::now());
}

void FensterSitzung::present() {
  if (window_) window_->present(app_.canvas);
}

void FensterSitzung::sync_scene() {
  if (window_) {
    sync_scene_window(app_, scene_window_, *scenes_, window_->x11_display(), window_->x11_window(),
                      window_->refresh_rate());
  }
}

// Pinning happens once, on entering a measuring or scene screen: the frame at that moment becomes
// the rectangle hold_at returns to. Leaving those screens clears the rectangle before the window
// becomes resizable again.
void FensterSitzung::save_window_placement() {
  if (!window_) return;
  if (pinned_screen(app_.screen)) {
    if (app_.placement_saved) return;
    app_.placement_saved = true;
    window_->pin(true);
    set_fixed_window_rect(window_->frame());
  } else if (app_.placement_saved) {
    app_.placement_saved = false;
    set_fixed_window_rect(std::nullopt);
    window_->pin(false);
  }
}

void FensterSitzung::set_pointer_hand(bool hand) {
  if (window_) window_->set_pointer_hand(hand);
}

void FensterSitzung::request_exit() { exit_ = true; }

void FensterSitzung::open_url(const std::string& address) { open_in_browser(address); }

MonotonicClock::time_point FensterSitzung::now() const { return MonotonicClock::now(); }

}  // namespace quorvalen::ui
