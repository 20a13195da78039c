/*
 * Creates and drives the main window through SDL on X11. create() makes a hidden, resizable window
 * with a software renderer and reads its X11 display and window. It picks a scale from Xft.dpi,
 * lowered to fit the work area, and sizes the window and its minimum from that scale. It then sets
 * the icons and moves the window into the work area. present() streams each canvas into a texture
 * that is made anew only when the canvas size changes. frame() and hold_at() work in outer frame
 * coordinates, adding or taking off the window manager's borders, so a pinned frame can be
 * restored after a move or resize.
 */
#include "ui/fenster/hauptfenster.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "plattform/embedded.h"
#include "ui/fenster/verbindungsabbruch.h"
#include "ui/leinwand/zahlen.h"
#include "ui/marke/marke.h"
#include "ui/png/png.h"

namespace quorvalen::ui {
namespace {

// Inner size at scale 1; the minimum matches the 800 by 600 that fitted_scale and
// fitted_inner_size check against.
constexpr float INNER_WIDTH = 980, INNER_HEIGHT = 680;
constexpr float MIN_WIDTH = 800, MIN_HEIGHT = 600;

// Rounded to the nearest pixel: 980 units at scale 1.25 give 1225 pixels.
int scaled(float units, float scale) { return saturate_i32(std::round(units * scale)); }

// Xft.dpi of the X resources divided by 96; 1 when it is missing or not a sensible number.
float xft_scale(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.0f;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 1.0f;
  float scale = 1.0f;
  char* type = nullptr;
  XrmValue value{};
  // Example: Xft.dpi 144 gives scale 1.5, and 96 gives 1. A value below 24 or above 960, or text
  // that strtod reads as 0, keeps scale 1.
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    const double dpi = std::strtod(value.addr, nullptr);
    if (dpi >= 24 && dpi <= 960) scale = static_cast<float>(dpi / 96.0);
  }
  // The database is destroyed whether or not the resource was found.
  XrmDestroyDatabase(database);
  return scale;
}

struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Without a window manager (or before it framed the window) there is no frame.
Borders borders_of(SDL_Window* window) {
  Borders b;
  // A failed read of the borders counts as no frame, so frame() then equals the inner rectangle.
  if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return Borders{};
  return b;
}

bool lies_on_a_display(const ScreenRect& rect) {
  // An empty rectangle is widened to one pixel so it can still intersect; overlapping any display
  // at all is enough.
  const SDL_Rect wanted{rect.x, rect.y, std::max(rect.width, 1), std::max(rect.height, 1)};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_HasIntersection(&wanted, &bounds)) return true;
  }
  return false;
}

}  // namespace

std::optional<PngBild> make_window_icon(std::uint32_t size) {
  const std::optional<std::string_view> bytes = embedded_file(size < 48 ? ICON_32_PNG : ICON_48_PNG);
  if (!bytes) return std::nullopt;
  auto decoded = decode_png(*bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded).wert();
}

Ergebnis<std::unique_ptr<Hauptfenster>> Hauptfenster::create() {
  std::unique_ptr<Hauptfenster> w(new Hauptfenster);
  // Created hidden, so sizing, icons and placement are done before the window first appears.
  w->window_ =
      SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, static_cast<int>(INNER_WIDTH),
                       static_cast<int>(INNER_HEIGHT), SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (w->window_ == nullptr) return fehler(SDL_GetError());
  // The renderer may make the window anew; its X11 handles are read afterwards.
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (w->renderer_ == nullptr) return fehler(SDL_GetError());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // The X11 handles are needed for the scene child window and the icon property, so a window
  // without them is an error.
  if (!SDL_GetWindowWMInfo(w->window_, &info) || info.subsystem != SDL_SYSWM_X11) {
    return fehler("the window library gives no X11 window");
  }
  w->display_ = info.info.x11.display;
  w->xid_ = info.info.x11.window;
  watch_display_connection(w->display_);
  w->hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  w->arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  // The library's own default leaves the window without a cursor: X would show the root
  // window's over it until the first hover.
  SDL_SetCursor(w->arrow_);

  SDL_Rect work{};
  const int display = SDL_GetWindowDisplayIndex(w->window_);
  // The scale is only lowered, and the window only fitted and moved, when the usable bounds of the
  // window's display are known.
  const bool has_work_area = display >= 0 && SDL_GetDisplayUsableBounds(display, &work) == 0;
  const ScreenRect work_area{work.x, work.y, work.w, work.h};
  const Borders b = borders_of(w->window_);
  float s = xft_scale(static_cast<Display*>(w->display_));
  if (has_work_area) s = fitted_scale(s, {b.left + b.right, b.top + b.bottom}, work_area);
  w->scale_ = s;
  // Example: at scale 1.5 the inner size becomes 1470 by 1020 and the minimum 1200 by 900.
  SDL_SetWindowSize(w->window_, scaled(INNER_WIDTH, s), scaled(INNER_HEIGHT, s));
  SDL_SetWindowMinimumSize(w->window_, scaled(MIN_WIDTH, s), scaled(MIN_HEIGHT, s));
  w->set_icons();

  if (has_work_area) {
    int iw = 0, ih = 0;
    SDL_GetWindowSize(w->window_, &iw, &ih);
    const PixelSize inner{iw, ih};
    const PixelSize outer{iw + b.left + b.right, ih + b.top + b.bottom};
    // An inner size that, with the borders, exceeds the work area is shrunk, but not below the
    // scaled minimum.
    if (auto size = fitted_inner_size(s, outer, inner, work_area)) {
      SDL_SetWindowSize(w->window_, size->width, size->height);
    }
    const ScreenRect now = w->frame();
    if (auto place = fitted_position({now.width, now.height}, {now.x, now.y}, work_area)) {
      // SDL places the inner area, so the left and top borders are added to the frame position
      // that was fitted.
      SDL_SetWindowPosition(w->window_, place->x + b.left, place->y + b.top);
    }
  }
  return w;
}

// The texture goes before its renderer, and the window goes last.
Hauptfenster::~Hauptfenster() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (hand_ != nullptr) SDL_FreeCursor(hand_);
  if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void Hauptfenster::show() { SDL_ShowWindow(window_); }

std::pair<std::uint32_t, std::uint32_t> Hauptfenster::inner_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  // Negative sizes from SDL become 0.
  return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

bool Hauptfenster::minimised() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

void Hauptfenster::present(const Leinwand& canvas) {
  // An empty canvas leaves the picture presented last in place.
  if (canvas.width == 0 || canvas.height == 0) return;
  // If making the texture fails, nothing is presented, and the next call tries again because
  // texture_ is then null.
  if (texture_ == nullptr || texture_width_ != canvas.width || texture_height_ != canvas.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // 0x00RRGGBB words are SDL's RGB888 layout.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(canvas.width), static_cast<int>(canvas.height));
    if (texture_ == nullptr) return;
    texture_width_ = canvas.width;
    texture_height_ = canvas.height;
  }
  // The pitch is four bytes per pixel, one 32-bit word per canvas pixel.
  SDL_UpdateTexture(texture_, nullptr, canvas.pixels.data(), static_cast<int>(canvas.width * 4));
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void Hauptfenster::set_pointer_hand(bool hand) {
  // The SDL call is skipped when the shape is already the one asked for.
  if (hand == pointer_hand_) return;
  pointer_hand_ = hand;
  SDL_SetCursor(hand ? hand_ : arrow_);
}

void Hauptfenster::pin(bool pinned) { SDL_SetWindowResizable(window_, pinned ? SDL_FALSE : SDL_TRUE); }

ScreenRect Hauptfenster::frame() const {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  const Borders b = borders_of(window_);
  // Example: the inner area at 100,80 sized 980 by 680, with borders top 30, left 2, bottom 2 and
  // right 2, gives the frame 98,50 sized 984 by 712.
  return {x - b.left, y - b.top, w + b.left + b.right, h + b.top + b.bottom};
}

void Hauptfenster::hold_at(const ScreenRect& fixed) {
  // A minimised window is neither moved nor resized.
  if (minimised()) return;
  const ScreenRect now = frame();
  if (now == fixed) return;
  if (!lies_on_a_display(fixed)) {
    set_fixed_window_rect(now);  // its monitor went away: pinned where it was moved to
    return;
  }
  const Borders b = borders_of(window_);
  // Frame size and position are turned into inner terms with the current borders, and each is set
  // only when it differs.
  if (now.width != fixed.width || now.height != fixed.height) {
    SDL_SetWindowSize(window_, fixed.width - b.left - b.right, fixed.height - b.top - b.bottom);
  }
  if (now.x != fixed.x || now.y != fixed.y) SDL_SetWindowPosition(window_, fixed.x + b.left, fixed.y + b.top);
}

std::uint32_t Hauptfenster::refresh_rate() const {
  SDL_DisplayMode mode;
  // A failed query and a rate of 0 or less both give 0.
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) return 0;
  return static_cast<std::uint32_t>(mode.refresh_rate);
}

void Hauptfenster::set_icons() {
  // _NET_WM_ICON holds every size at once: width, height, then ARGB pixels, one per long.
  std::vector<unsigned long> data;
  for (std::uint32_t size : {32u, 48u}) {
    std::optional<PngBild> icon = make_window_icon(size);
    // An icon whose buffer is not width times height times four bytes is skipped.
    if (!icon || icon->pixels.size() != std::size_t{icon->width} * icon->height * 4) continue;
    data.push_back(icon->width);
    data.push_back(icon->height);
    for (std::size_t i = 0; i < icon->pixels.size(); i += 4) {
      const auto* p = &icon->pixels[i];
      // The PNG's RGBA bytes become one ARGB value per long: alpha in bits 24 to 31, then red,
      // green and blue.
      data.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                     (static_cast<unsigned long>(p[1]) << 8) | p[2]);
    }
  }
  // When no icon could be decoded the property is not set.
  if (data.empty()) return;
  auto* display = static_cast<Display*>(display_);
  // With format 32, Xlib takes each element as a long on the client side, which is why the data is
  // a vector of unsigned long.
  XChangeProperty(display, static_cast<Window>(xid_), XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  // Flushed so the property reaches the server without waiting for other X traffic.
  XFlush(display);
}

}  // namespace quorvalen::ui
