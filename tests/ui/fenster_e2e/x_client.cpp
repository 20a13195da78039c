/*
 * Acts as a separate X client that finds the program's window, reads its pixels and geometry, and
 * feeds it input. Windows are located by title among the root window's children and passed around
 * as plain 64-bit ids. Pictures are read from the root window at the window's root position, so
 * they show exactly what is on screen. Pointer, key and button input is synthesised with XTest,
 * the pointer image is read with XFixes, and closing is requested with the same client message a
 * window manager sends. Each action ends with XSync, so the server has processed it before the
 * caller looks at the result.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace quorvalen::test_support {
namespace {

// The display is held as void* so the header needs no Xlib types.
Display* as_display(void* d) { return static_cast<Display*>(d); }

// A request on a window that has gone fails and the caller sees the failed call; Xlib's own
// handler would end the whole test program instead.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Returns an empty string when the window has no name. The property is not assumed to end in a
// NUL, so exactly nitems bytes are copied.
std::string window_title(Display* d, Window w) {
  XTextProperty text{};
  if (XGetWMName(d, w, &text) == 0 || text.value == nullptr) return {};
  std::string title(reinterpret_cast<char*>(text.value), text.nitems);
  XFree(text.value);
  return title;
}

}  // namespace

// XOpenDisplay gives null when the display cannot be opened. The error handler is process-wide, so
// it covers every display in the test.
XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  XSetErrorHandler(ignore_x_error);
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

bool XClient::can_send_input() const {
  int event = 0, error = 0, major = 0, minor = 0;
  // XTest is needed by press_key, the pointer moves and clicks.
  return display_ != nullptr && XTestQueryExtension(as_display(display_), &event, &error, &major, &minor);
}

std::optional<std::uint64_t> XClient::find_window(const std::string& title) {
  Display* d = as_display(display_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only direct children of the root are searched, in the server's bottom-to-top stacking order,
  // and the first title that matches wins.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<std::uint64_t> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (window_title(d, children[i]) == title) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::vector<std::uint64_t> XClient::mapped_children(std::uint64_t window) {
  Display* d = as_display(display_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<std::uint64_t> mapped;
  if (XQueryTree(d, static_cast<Window>(window), &root, &parent, &children, &count) == 0) return mapped;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // IsViewable means the child and all its ancestors are mapped.
    if (XGetWindowAttributes(d, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
      mapped.push_back(children[i]);
    }
  }
  if (children != nullptr) XFree(children);
  return mapped;
}

std::optional<WindowBox> XClient::box(std::uint64_t window) {
  Display* d = as_display(display_);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, static_cast<Window>(window), &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // attributes.x and y are relative to the parent, so the window's origin is translated into root
  // coordinates instead; the border is not included.
  XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return WindowBox{x, y, static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height)};
}

std::optional<Leinwand> XClient::grab(std::uint64_t window) {
  std::optional<WindowBox> where = box(window);
  if (!where) return std::nullopt;
  return grab(window, 0, 0, where->width, where->height);
}

std::optional<Leinwand> XClient::grab(std::uint64_t window, std::int32_t x, std::int32_t y, std::uint32_t width,
                                      std::uint32_t height) {
  Display* d = as_display(display_);
  std::optional<WindowBox> where = box(window);
  if (!where || width == 0 || height == 0) return std::nullopt;
  // Read from the root window, so that what the child windows show is part of the picture.
  XImage* image = XGetImage(d, DefaultRootWindow(d), where->x + x, where->y + y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  Leinwand canvas(width, height);
  for (std::uint32_t row = 0; row < height; ++row) {
    for (std::uint32_t column = 0; column < width; ++column) {
      canvas.pixels[std::size_t{row} * width + column] =
          static_cast<std::uint32_t>(XGetPixel(image, static_cast<int>(column), static_cast<int>(row))) & 0x00FFFFFFu;
    }
  }
  XDestroyImage(image);
  return canvas;
}

void XClient::focus(std::uint64_t window) {
  Display* d = as_display(display_);
  // XSync makes the focus change take effect before any key that follows is sent.
  XSetInputFocus(d, static_cast<Window>(window), RevertToParent, CurrentTime);
  XSync(d, False);
}

void XClient::press_key(const std::string& key_name) {
  Display* d = as_display(display_);
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key_name.c_str()));
  // A press and a release are sent together, so no key is left held down.
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XSync(d, False);
}

bool XClient::move_pointer(std::uint64_t window, std::int32_t x, std::int32_t y) {
  Display* d = as_display(display_);
  std::optional<WindowBox> where = box(window);
  if (!where) return false;
  XTestFakeMotionEvent(d, DefaultScreen(d), where->x + x, where->y + y, CurrentTime);
  XSync(d, False);
  return true;
}

bool XClient::move_pointer_in_steps(std::uint64_t window, std::int32_t x, std::int32_t y) {
  constexpr double STEP = 6;
  Display* d = as_display(display_);
  std::optional<WindowBox> where = box(window);
  if (!where) return false;
  Window root = 0, child = 0;
  int from_x = 0, from_y = 0, in_x = 0, in_y = 0;
  unsigned int buttons = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &from_x, &from_y, &in_x, &in_y, &buttons);
  const int to_x = where->x + x, to_y = where->y + y;
  // The pointer moves from where it is now in steps of at most 6 pixels, and at least one step
  // even when it is already there. From (0, 0) to (30, 40) the distance is 50, giving 9 steps; the
  // first goes to (3, 4) by integer division and the last lands exactly on the target.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(to_x - from_x, to_y - from_y) / STEP)));
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(d, DefaultScreen(d), from_x + (to_x - from_x) * i / steps,
                         from_y + (to_y - from_y) * i / steps, CurrentTime);
    XSync(d, False);
    // The pause lets the program see each motion as a separate event.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return true;
}

std::optional<PointerShape> XClient::pointer_shape() {
  Display* d = as_display(display_);
  int event = 0, error = 0;
  if (!XFixesQueryExtension(d, &event, &error)) return std::nullopt;
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return std::nullopt;
  // A cursor without a name gets an empty one. XFixes gives each pixel as an unsigned long holding
  // 32-bit ARGB, so each is narrowed to 32 bits.
  PointerShape shape{image->name != nullptr ? image->name : "", image->width, image->height, {}};
  for (std::size_t i = 0; i < std::size_t{image->width} * image->height; ++i) {
    shape.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i]));
  }
  XFree(image);
  return shape;
}

void XClient::click(std::uint64_t window, std::int32_t x, std::int32_t y) {
  Display* d = as_display(display_);
  // Nothing is clicked when the window's geometry cannot be read.
  if (!move_pointer(window, x, y)) return;
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

// between is the gap from the end of the first click to the start of the second.
void XClient::double_click(std::uint64_t window, std::int32_t x, std::int32_t y, std::chrono::milliseconds between) {
  click(window, x, y);
  std::this_thread::sleep_for(between);
  click(window, x, y);
}

void XClient::request_close(std::uint64_t window) {
  Display* d = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window, that is, the
  // program.
  XSendEvent(d, static_cast<Window>(window), False, NoEventMask, &event);
  XSync(d, False);
}

void XClient::move(std::uint64_t window, std::int32_t x, std::int32_t y) {
  Display* d = as_display(display_);
  // The position is relative to the window's parent.
  XMoveWindow(d, static_cast<Window>(window), x, y);
  XSync(d, False);
}

void XClient::resize(std::uint64_t window, std::uint32_t width, std::uint32_t height) {
  Display* d = as_display(display_);
  XResizeWindow(d, static_cast<Window>(window), width, height);
  XSync(d, False);
}

void XClient::set_resources(const std::string& text) {
  Display* d = as_display(display_);
  // This replaces the resource database on the root window. Xlib reads it when a client opens its
  // display, so a client that connected earlier does not see the change.
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(d, False);
}

}  // namespace quorvalen::test_support
