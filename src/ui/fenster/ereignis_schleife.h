// The window library's event loop (SDL on X11) on the main thread, with the run thread's
// messages posted into it as user events from any thread.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <optional>

#include "plattform/ergebnis.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::ui {

struct PostGate;

class EreignisSchleife {
 public:
  // SDL's video on X11. The error reads as SDL words it ("x11 not available" without a
  // display); a second loop in one process is refused.
  static Ergebnis<std::unique_ptr<EreignisSchleife>> open();
  ~EreignisSchleife();
  EreignisSchleife(const EreignisSchleife&) = delete;
  EreignisSchleife& operator=(const EreignisSchleife&) = delete;

  // Posts envelopes as user events; false once the loop has closed (or the queue is full).
  UiPoster poster() const;

  // The next event, waiting at most until the deadline and never longer than a short slice.
  // False when none came in that time: the caller looks at its clock and waits again.
  bool next(SDL_Event& event, std::optional<MonotonicClock::time_point> deadline);
  // The next event that is already there.
  bool poll(SDL_Event& event);

  // The envelope a user event of this loop carries; null for any other event.
  std::unique_ptr<UiEnvelope> take_envelope(const SDL_Event& event) const;

  // No more posts are taken; envelopes still queued are dropped (their senders stop waiting).
  void close();

 private:
  explicit EreignisSchleife(std::shared_ptr<PostGate> gate) : gate_(std::move(gate)) {}
  std::shared_ptr<PostGate> gate_;
};

}  // namespace quorvalen::ui
