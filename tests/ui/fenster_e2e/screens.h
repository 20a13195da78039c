// What the window should show, drawn by the views in the test itself with the fonts the
// program loads, to compare with what the X server shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/leinwand/leinwand.h"
#include "ui/zustand/ui_message.h"

namespace quorvalen::test_support {

// A frame of the given size and scale after the messages, with the control under the pointer
// lit, and what can be clicked in it.
struct ReferenceFrame {
  Leinwand canvas;
  std::vector<ui::HitRect> hit_rects;
  std::optional<Rect> scene_rect;
};
ReferenceFrame reference_frame(std::uint32_t width, std::uint32_t height, std::vector<ui::UiMessage> messages,
                               ui::Dialog dialog = {}, float scale = 1.0f, ui::ControlId hovered = ui::ControlId::None);

// The same pixels in both pictures in the rows from top to bottom.
bool same_region(const Leinwand& shown, const Leinwand& reference, int top, int bottom);
// The band of a screen's title.
bool same_title_band(const Leinwand& shown, const Leinwand& reference);
// The control is drawn in the picture as in the reference.
bool same_control(const Leinwand& shown, const ReferenceFrame& reference, ui::ControlId id);

// The centre of a control of the frame; none when it is not drawn.
std::optional<std::pair<int, int>> centre_of(const ReferenceFrame& frame, ui::ControlId id);

// The pixels of a part of a picture.
std::vector<std::uint32_t> region(const Leinwand& picture, int x, int y, int width, int height);

}  // namespace quorvalen::test_support
