// The main window: an SDL window on X11 with its software renderer and the streaming
// texture the canvas is copied into, its icons, pointer shapes, scale and pinned placement.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "plattform/ergebnis.h"
#include "ui/fenster/platzierung.h"
#include "ui/leinwand/leinwand.h"

namespace quorvalen::ui {

inline constexpr const char* WINDOW_TITLE = "Quorvalen";

// The embedded icon for a size: the 32-pixel picture below 48, else the 48-pixel one; none
// when it cannot be decoded.
std::optional<PngBild> make_window_icon(std::uint32_t size);

class Hauptfenster {
 public:
  // Created hidden, sized for the scale, fitted into the work area; shown by show().
  static Ergebnis<std::unique_ptr<Hauptfenster>> create();
  ~Hauptfenster();
  Hauptfenster(const Hauptfenster&) = delete;
  Hauptfenster& operator=(const Hauptfenster&) = delete;

  void show();
  Uint32 id() const { return SDL_GetWindowID(window_); }
  // Xft.dpi / 96 (1 when the X server does not say), lowered where the minimum size would not
  // fit the work area.
  float scale() const { return scale_; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const;
  bool minimised() const;

  // Copies the canvas to the window.
  void present(const Leinwand& canvas);
  void set_pointer_hand(bool hand);

  // Pinned: not resizable and held at its frame; released: resizable again.
  void pin(bool pinned);
  // The window frame on the screen.
  ScreenRect frame() const;
  // Back to the pinned frame after a move or a size change, unless the frame lies on no display
  // any more: then the new frame is pinned.
  void hold_at(const ScreenRect& fixed);

  // The X11 connection and window the scene child window is made in.
  void* x11_display() const { return display_; }
  std::uint64_t x11_window() const { return xid_; }
  // Refresh rate of the window's display mode; 0 when unknown.
  std::uint32_t refresh_rate() const;

 private:
  Hauptfenster() = default;
  void set_icons();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::uint32_t texture_width_ = 0, texture_height_ = 0;
  SDL_Cursor* hand_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  bool pointer_hand_ = false;
  void* display_ = nullptr;
  std::uint64_t xid_ = 0;
  float scale_ = 1.0f;
};

}  // namespace quorvalen::ui
