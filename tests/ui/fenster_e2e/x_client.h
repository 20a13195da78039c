// The test's own connection to its X server: finds the program's window by its title, reads
// back what the server shows, and sends real input through the XTEST extension.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/leinwand/leinwand.h"

namespace quorvalen::test_support {

struct WindowBox {
  std::int32_t x = 0, y = 0;  // on the screen
  std::uint32_t width = 0, height = 0;
};

// The pointer's picture as the server shows it; the name the cursor theme gave it, if any.
struct PointerShape {
  std::string name;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const PointerShape&) const = default;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool open() const { return display_ != nullptr; }
  // The XTEST extension is there.
  bool can_send_input() const;

  // A top-level window with this title; none when there is none.
  std::optional<std::uint64_t> find_window(const std::string& title);
  // The mapped children of a window, in stacking order.
  std::vector<std::uint64_t> mapped_children(std::uint64_t window);
  std::optional<WindowBox> box(std::uint64_t window);

  // What the server shows of the window, as a canvas of 0x00RRGGBB words; or of a part of it.
  std::optional<Leinwand> grab(std::uint64_t window);
  std::optional<Leinwand> grab(std::uint64_t window, std::int32_t x, std::int32_t y, std::uint32_t width,
                               std::uint32_t height);

  void focus(std::uint64_t window);
  void press_key(const std::string& key_name);  // an X keysym name: "Return", "Escape"
  // The pointer to a point of the window, or beside it, without a motion in between; false when
  // the window is gone.
  bool move_pointer(std::uint64_t window, std::int32_t x, std::int32_t y);
  // The pointer from where it is to a point of the window in steps of a few pixels, as a hand
  // moves it; false when the window is gone.
  bool move_pointer_in_steps(std::uint64_t window, std::int32_t x, std::int32_t y);
  // The pointer's shape now; none without the XFIXES extension.
  std::optional<PointerShape> pointer_shape();
  // The pointer to a point of the window and a left click there.
  void click(std::uint64_t window, std::int32_t x, std::int32_t y);
  // Two such clicks, the second pressed this long after the first was released.
  void double_click(std::uint64_t window, std::int32_t x, std::int32_t y, std::chrono::milliseconds between);
  // What a window manager sends when the window's close button is pressed.
  void request_close(std::uint64_t window);
  // A move or a size change from outside the program, as a window manager that ignores the
  // window's hints or a tool would make it.
  void move(std::uint64_t window, std::int32_t x, std::int32_t y);
  void resize(std::uint64_t window, std::uint32_t width, std::uint32_t height);

  // The X resources the server hands to every client connecting from now on ("Xft.dpi:\t192").
  void set_resources(const std::string& text);

 private:
  void* display_ = nullptr;
};

}  // namespace quorvalen::test_support
