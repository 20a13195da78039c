#include "ui/fenster/ereignis_schleife.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "ui/fenster/verbindungsabbruch.h"

namespace quorvalen::ui {

struct PostGate {
  std::mutex mutex;
  bool open = true;
  Uint32 event_type = 0;
};

namespace {

std::atomic<bool> LOOP_MADE{false};
constexpr long long WAIT_SLICE_MS = 100;

}  // namespace

Ergebnis<std::unique_ptr<EreignisSchleife>> EreignisSchleife::open() {
  if (LOOP_MADE.exchange(true)) return fehler("an event loop exists already in this process");
  // The scene presenter draws into a window of this X connection from its own thread.
  XInitThreads();
  install_display_loss_handler();
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // Signals keep their usual effect; the canvas needs no GL context to be shown.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fehler(SDL_GetError());
  // Crossings and the left button are read from the X server's own events (zeiger.h).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) return fehler(SDL_GetError());
  auto gate = std::make_shared<PostGate>();
  gate->event_type = type;
  return std::unique_ptr<EreignisSchleife>(new EreignisSchleife(std::move(gate)));
}

EreignisSchleife::~EreignisSchleife() { close(); }

UiPoster EreignisSchleife::poster() const {
  return [gate = gate_](UiEnvelope envelope) {
    std::lock_guard lock(gate->mutex);
    if (!gate->open) return false;
    SDL_Event event{};
    event.type = gate->event_type;
    auto owned = std::make_unique<UiEnvelope>(std::move(envelope));
    event.user.data1 = owned.get();
    if (SDL_PushEvent(&event) != 1) return false;  // `owned` drops the envelope
    owned.release();                               // the loop takes it back in take_envelope
    return true;
  };
}

bool EreignisSchleife::next(SDL_Event& event, std::optional<MonotonicClock::time_point> deadline) {
  // A posted message wakes SDL's wait through the X connection, which the scene presenter's
  // thread shares; its round trips can read that wake-up off the socket before SDL waits on
  // it. No wait is longer than a slice, so a lost wake-up delays a message by at most that.
  long long timeout = WAIT_SLICE_MS;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - MonotonicClock::now()).count();
    timeout = std::clamp<long long>(left, 0, WAIT_SLICE_MS);
  }
  return SDL_WaitEventTimeout(&event, static_cast<int>(timeout)) == 1;
}

bool EreignisSchleife::poll(SDL_Event& event) { return SDL_PollEvent(&event) == 1; }

std::unique_ptr<UiEnvelope> EreignisSchleife::take_envelope(const SDL_Event& event) const {
  if (event.type != gate_->event_type) return nullptr;
  return std::unique_ptr<UiEnvelope>(static_cast<UiEnvelope*>(event.user.data1));
}

void EreignisSchleife::close() {
  {
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open) return;
    gate_->open = false;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, gate_->event_type, gate_->event_type) == 1) take_envelope(event);
}

}  // namespace quorvalen::ui
