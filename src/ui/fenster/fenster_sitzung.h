// The window's side of window mode on the main thread: the window state, the main window and
// the scene child window, and the handling of every event of the loop until a closing action
// asks the loop to end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/fenster/eingabe.h"
#include "ui/fenster/ereignis_schleife.h"
#include "ui/fenster/hauptfenster.h"
#include "ui/fenster/szenen_kind.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

class FensterSitzung final : public WindowEffects {
 public:
  // scenes: the run's scene session, which the window shows the scenes for.
  FensterSitzung(Schriften fonts, AnswerSender answers, EreignisSchleife& loop, std::shared_ptr<SzenenSitzung> scenes);

  // Creates the window and runs the loop until a closing action; the exit code. A window
  // that cannot be created, or a loop that fails, is filed as a "window" fault report.
  int run();

  // WindowEffects
  void render() override;
  void show() override;
  void set_pointer_hand(bool hand) override;
  void request_exit() override;
  void open_url(const std::string& address) override;
  MonotonicClock::time_point now() const override;

 private:
  void open_window();
  void handle(const SDL_Event& event);
  void handle_envelope(std::unique_ptr<UiEnvelope> envelope);
  void handle_window_event(const SDL_WindowEvent& event);
  void present();
  void sync_scene();
  void save_window_placement();
  // The measuring clock's redraw every 125 ms, when its wake-up has come.
  void tick();

  WindowApp app_;
  EreignisSchleife& loop_;
  std::shared_ptr<SzenenSitzung> scenes_;
  std::unique_ptr<Hauptfenster> window_;
  std::optional<SzenenKind> scene_window_;
  std::optional<MonotonicClock::time_point> wake_at_;
  bool exit_ = false;
};

}  // namespace quorvalen::ui
