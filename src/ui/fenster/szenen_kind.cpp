#include "ui/fenster/szenen_kind.h"

#include <X11/Xlib.h>

#include <cmath>

#include "ui/ansicht/palette.h"
#include "ui/leinwand/zahlen.h"

// Xlib's macro would hide the enumerators called None.
#undef None

namespace quorvalen::ui {
namespace {

bool same_area(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The scene area's colour as a pixel of the screen's colour map; black where the map has no
// room for it.
unsigned long scene_area_pixel(Display* x) {
  XColor colour{};
  colour.red = static_cast<unsigned short>(((SCENE_BG >> 16) & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>(((SCENE_BG >> 8) & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((SCENE_BG & 0xFF) * 0x101);
  if (XAllocColor(x, DefaultColormap(x, DefaultScreen(x)), &colour) == 0) return BlackPixel(x, DefaultScreen(x));
  return colour.pixel;
}

}  // namespace

bool scene_window_wanted(const WindowApp& app) {
  return app.screen == Screen::SceneRunning && app.scene && app.scene->in_window && app.view.scene_rect &&
         app.view.scene_rect->w >= 1 && app.view.scene_rect->h >= 1;
}

ChildPlace child_place(const Rect& area) {
  return {saturate_i32(std::trunc(area.x)), saturate_i32(std::trunc(area.y)),
          std::max(saturate_u32(std::trunc(area.w)), 1u), std::max(saturate_u32(std::trunc(area.h)), 1u)};
}

std::optional<SzenenKind> SzenenKind::create(void* display, std::uint64_t parent, const Rect& area,
                                             std::uint32_t refresh_rate) {
  auto* x = static_cast<Display*>(display);
  const ChildPlace place = child_place(area);
  // No input is selected on it, so keys and clicks over the scene reach the main window. Its
  // background is the scene area's: what the server shows before a frame, after a clear and
  // when it is mapped again.
  const Window xid = XCreateSimpleWindow(x, static_cast<Window>(parent), place.x, place.y, place.width, place.height, 0,
                                         0, scene_area_pixel(x));
  if (xid == 0) return std::nullopt;
  XMapWindow(x, xid);
  XFlush(x);
  std::shared_ptr<SzenenFenster> window(
      new SzenenFenster(display, xid, place.width, place.height, refresh_rate, SCENE_BG),
      [x, xid](SzenenFenster* gone) {
        delete gone;
        XDestroyWindow(x, xid);
        XFlush(x);
      });
  return SzenenKind(display, std::move(window), xid, area);
}

bool SzenenKind::follow(const Rect& area, bool visible) {
  auto* x = static_cast<Display*>(display_);
  const bool moved = !same_area(area, area_);
  if (moved) {
    const ChildPlace place = child_place(area);
    XMoveResizeWindow(x, static_cast<Window>(xid_), place.x, place.y, place.width, place.height);
    window_->set_window_size(place.width, place.height);
    area_ = area;
  }
  if (visible != visible_) {
    if (visible) {
      XMapWindow(x, static_cast<Window>(xid_));
    } else {
      XUnmapWindow(x, static_cast<Window>(xid_));
    }
    visible_ = visible;
  }
  XFlush(x);
  return moved;
}

void SzenenKind::blank() {
  auto* x = static_cast<Display*>(display_);
  XClearWindow(x, static_cast<Window>(xid_));
  // Done on the server before the scene is told it may draw.
  XSync(x, False);
}

void sync_scene_window(const WindowApp& app, std::optional<SzenenKind>& child, SzenenSitzung& session, void* display,
                       std::uint64_t parent, std::uint32_t refresh_rate) {
  if (!scene_window_wanted(app)) {
    child.reset();
  } else if (!child) {
    session.SCENE_WINDOW_ATTEMPTS.fetch_add(1);
    child = SzenenKind::create(display, parent, *app.view.scene_rect, refresh_rate);  // none: tried again next time
  } else if (child->follow(*app.view.scene_rect, app.dialog.kind == DialogKind::None)) {
    session.SCENE_WINDOW_MOVES.fetch_add(1);
  }
  session.publish_window(child ? child->window() : nullptr);
}

}  // namespace quorvalen::ui
