// The scene window: the X11 child window over the window's scene area that the presenter
// shows frames in. The window user interface creates it, keeps its size cell up to date and
// hands it to the scene session; the presenter is given it from there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "plattform/ergebnis.h"
#include "plattform/webgpu/gpu.h"

namespace quorvalen {

class SzenenFenster {
 public:
  // display: the Xlib Display*; fenster: the child window's XID. bildrate_hz: the display's
  // refresh rate, 0 when unknown. hintergrund: the scene area's colour as 0x00RRGGBB.
  SzenenFenster(void* display, std::uint64_t fenster, std::uint32_t breite, std::uint32_t hoehe,
                std::uint32_t bildrate_hz = 0, std::uint32_t hintergrund = 0);

  // A GPU surface on the window; the error reads "no surface: " and the reason.
  Ergebnis<gpu::Surface> create_window_surface(WGPUInstance instance) const;

  // The inner size in pixels, each side at least 1.
  std::pair<std::uint32_t, std::uint32_t> window_size() const;
  void set_window_size(std::uint32_t breite, std::uint32_t hoehe);

  // Refresh ticks per second the presenter paces itself to: 60 when unknown.
  std::uint32_t refresh_rate() const;

  // The colour the window shows where no scene is drawn, 0x00RRGGBB.
  std::uint32_t background() const { return hintergrund_; }

 private:
  void* display_;
  std::uint64_t fenster_;
  std::atomic<std::uint64_t> groesse_;  // width << 32 | height
  std::uint32_t bildrate_hz_;
  std::uint32_t hintergrund_;
};

}  // namespace quorvalen
