// The program's logo and window icons, carried as PNG files inside the executable. The logo
// is decoded once, trimmed to its content, and served scaled to the height a frame needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/leinwand/leinwand.h"

namespace quorvalen {

// Paths of the embedded pictures (plattform/embedded.h): the logo, 1234 x 547 with a
// transparent margin, and the window icons of 32 x 32 and 48 x 48 pixels.
inline constexpr std::string_view LOGO_PNG = "images/logo.png";
inline constexpr std::string_view ICON_32_PNG = "images/icon_32.png";
inline constexpr std::string_view ICON_48_PNG = "images/icon_48.png";

// The part of the image that holds content (pixels that are not transparent and stand
// apart from the window background 8, 9, 13), with a margin of a twentieth of its height.
// An image without content is returned whole.
PngBild trim_to_content(const PngBild& image);

// The embedded logo, decoded and trimmed on first use; a 1 x 1 transparent pixel when it
// cannot be decoded. Safe to call from any thread.
const PngBild& logo_image();

// Keeps the last scaled logo, so that frames of the same height scale only once.
class ScaledLogoCache {
 public:
  PngBild at_height(std::uint32_t height, const PngBild& logo);

 private:
  struct Entry {
    std::uint32_t height = 0;
    PngBild image;
  };
  std::optional<Entry> last_;
};

// The logo scaled to `height` rows (its width keeping the aspect ratio), from the
// process-wide cache.
PngBild logo_at_height(std::uint32_t height);

}  // namespace quorvalen
