/*
 * Creates a mapped X11 parent and child window on a given display, resizes the child and reads
 * single child pixels back; the display is kept as void* and cast back to Display* here.
 */
#include "x11_fenster.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvalen {

namespace {
Display* as_display(void* d) { return static_cast<Display*>(d); }
}  // namespace

X11Fenster::X11Fenster(const std::string& display, std::uint32_t breite, std::uint32_t hoehe) {
  Display* d = XOpenDisplay(display.c_str());
  // On failure display_ stays null, so offen() reports false and no window is made.
  if (d == nullptr) return;
  display_ = d;
  const int screen = DefaultScreen(d);
  eltern_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 800, 500, 0, 0, WhitePixel(d, screen));
  kind_ = XCreateSimpleWindow(d, eltern_, 20, 30, breite, hoehe, 0, 0, WhitePixel(d, screen));
  XMapWindow(d, eltern_);
  XMapWindow(d, kind_);
  XSync(d, False);
}

X11Fenster::~X11Fenster() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

void X11Fenster::resize_child(std::uint32_t breite, std::uint32_t hoehe) {
  XResizeWindow(as_display(display_), kind_, breite, hoehe);
  XSync(as_display(display_), False);
}

std::array<int, 3> X11Fenster::pixel(int x, int y) {
  // Flushes and waits on pending requests so the read sees the latest picture.
  XSync(as_display(display_), False);
  XImage* bild = XGetImage(as_display(display_), kind_, x, y, 1, 1, AllPlanes, ZPixmap);
  if (bild == nullptr) return {-1, -1, -1};
  const unsigned long p = XGetPixel(bild, 0, 0);
  XDestroyImage(bild);
  // Red, green and blue are taken from bits 16–23, 8–15 and 0–7 of the pixel value.
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

}  // namespace quorvalen
