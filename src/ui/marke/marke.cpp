/*
 * Loads the embedded logo once, crops it to the pixels that differ from the window background, and
 * hands out copies scaled to a requested height. logo_image decodes and trims on its first call.
 * logo_at_height takes the process-wide lock before asking the single-entry cache, which rescales
 * only when the requested height differs from the last one.
 */
#include "ui/marke/marke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plattform/embedded.h"
#include "plattform/poisonable_mutex.h"
#include "ui/leinwand/zahlen.h"
#include "ui/png/png.h"

namespace quorvalen {

namespace {

// A pixel counts as content when it is not fully transparent and some channel differs from the
// background by more than 6: (8, 9, 20) counts, (12, 14, 17) does not.
bool is_content(const std::uint8_t* px) {
  constexpr int BACKGROUND[3] = {8, 9, 13};
  if (px[3] == 0) return false;
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int{px[c]} - BACKGROUND[c]) > 6) return true;
  }
  return false;
}

PngBild load_logo() {
  const std::optional<std::string_view> bytes = embedded_file(LOGO_PNG);
  if (bytes) {
    Ergebnis<PngBild> decoded = decode_png(*bytes);
    if (decoded.ok()) return trim_to_content(*decoded);
  }
  return PngBild{{0, 0, 0, 0}, 1, 1};
}

struct {
  PoisonableMutex lock;
  ScaledLogoCache cache;
} LOGO_CACHE;

}  // namespace

PngBild trim_to_content(const PngBild& image) {
  std::uint32_t first_col = image.width, last_col = 0, first_row = image.height, last_row = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (!is_content(&image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4])) continue;
      any = true;
      first_col = std::min(first_col, x);
      last_col = std::max(last_col, x);
      first_row = std::min(first_row, y);
      last_row = std::max(last_row, y);
    }
  }
  if (!any) return image;
  // The margin follows the content's height: content in rows 100 to 300 gives 10 pixels on each
  // side, cut back at the image's edges; subtracting min(first, margin) keeps left and top from
  // wrapping below 0.
  const std::uint32_t margin = (last_row - first_row) / 20;
  const std::uint32_t left = first_col - std::min(first_col, margin);
  const std::uint32_t right = std::min(last_col + margin, image.width - 1);
  const std::uint32_t top = first_row - std::min(first_row, margin);
  const std::uint32_t bottom = std::min(last_row + margin, image.height - 1);
  PngBild trimmed;
  trimmed.width = right - left + 1;
  trimmed.height = bottom - top + 1;
  trimmed.pixels.reserve(static_cast<std::size_t>(trimmed.width) * trimmed.height * 4);
  for (std::uint32_t y = top; y <= bottom; ++y) {
    const auto row = image.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + left) * 4;
    trimmed.pixels.insert(trimmed.pixels.end(), row, row + static_cast<std::ptrdiff_t>(trimmed.width) * 4);
  }
  return trimmed;
}

const PngBild& logo_image() {
  static const PngBild logo = load_logo();
  return logo;
}

PngBild ScaledLogoCache::at_height(std::uint32_t height, const PngBild& logo) {
  // Only the height is compared, so every call is expected to pass the same logo; a hit returns a
  // copy of the stored image.
  if (last_ && last_->height == height) return last_->image;
  // A logo of 400 x 200 asked for at height 50 gets width round(50 * 400 / 200) = 100; both sides
  // are raised to at least 1.
  const float width =
      std::round(static_cast<float>(height) * static_cast<float>(logo.width) / static_cast<float>(logo.height));
  PngBild scaled =
      scale_image(logo, std::max<std::uint32_t>(saturate_u32(width), 1), std::max<std::uint32_t>(height, 1));
  last_ = Entry{height, scaled};
  return scaled;
}

PngBild logo_at_height(std::uint32_t height) {
  // A holder that failed left at worst an older entry; a poisoned lock is used as it is.
  PoisonableMutex::Guard guard = LOGO_CACHE.lock.lock();
  return LOGO_CACHE.cache.at_height(height, logo_image());
}

}  // namespace quorvalen
