// A real X11 window with a child window, as the window front end makes it for the scenes;
// kept apart so that the Xlib macros stay out of the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorvalen {

class X11Fenster {
 public:
  // Opens the display and maps an 800 x 500 window with a child of the given size at (20, 30).
  X11Fenster(const std::string& display, std::uint32_t breite, std::uint32_t hoehe);
  ~X11Fenster();
  X11Fenster(const X11Fenster&) = delete;
  X11Fenster& operator=(const X11Fenster&) = delete;

  bool offen() const { return display_ != nullptr; }
  void* display() const { return display_; }
  std::uint64_t kind() const { return kind_; }

  void resize_child(std::uint32_t breite, std::uint32_t hoehe);
  // The colour the X server shows at a point of the child window; -1s when it cannot be read.
  std::array<int, 3> pixel(int x, int y);

 private:
  void* display_ = nullptr;
  std::uint64_t eltern_ = 0, kind_ = 0;
};

}  // namespace quorvalen
