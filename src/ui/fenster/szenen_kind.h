// The scene child window: an X11 window inside the main window, over the scene area of the
// view, into which the scene presenter draws. It exists only while a scene is shown there,
// is hidden while a dialog is open, and is published to the scene runner through the scene
// session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "szenen/anzeige/szenen_fenster.h"
#include "szenen/lauf/szenen_sitzung.h"
#include "ui/zustand/window_state.h"

namespace quorvalen::ui {

// Wanted on SceneRunning with a scene shown in the window and a scene area of at least one
// pixel each way.
bool scene_window_wanted(const WindowApp& app);

// The child window's place in pixels: the position cut to whole pixels, the size at least 1.
struct ChildPlace {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 1, height = 1;

  bool operator==(const ChildPlace&) const = default;
};
ChildPlace child_place(const Rect& area);

class SzenenKind {
 public:
  // Makes the child window; none when X refuses.
  static std::optional<SzenenKind> create(void* display, std::uint64_t parent, const Rect& area,
                                          std::uint32_t refresh_rate);
  // Follows the scene area; visible exactly while no dialog is open. True when it moved.
  bool follow(const Rect& area, bool visible);
  // Shows the scene area's colour until the presenter draws its next frame.
  void blank();
  // The child window as the presenter is given it; the X window goes when its last holder
  // (the presenter) lets go.
  const std::shared_ptr<SzenenFenster>& window() const { return window_; }

 private:
  SzenenKind(void* display, std::shared_ptr<SzenenFenster> window, std::uint64_t xid, Rect area)
      : display_(display), window_(std::move(window)), xid_(xid), area_(area) {}
  void* display_;
  std::shared_ptr<SzenenFenster> window_;
  std::uint64_t xid_;
  Rect area_;
  bool visible_ = true;
};

// Creates, moves, shows, hides or removes the child window as the window state asks, and
// publishes the one there is (or none) in the session.
void sync_scene_window(const WindowApp& app, std::optional<SzenenKind>& child, SzenenSitzung& session, void* display,
                       std::uint64_t parent, std::uint32_t refresh_rate);

}  // namespace quorvalen::ui
