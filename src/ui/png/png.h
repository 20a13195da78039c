// The small PNG reader for the program's own pictures: 8-bit RGB or RGBA without interlace,
// anything else is refused with its reason. Not a general image loader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "plattform/ergebnis.h"
#include "ui/leinwand/leinwand.h"

namespace quorvalen {

Ergebnis<PngBild> decode_png(std::string_view bytes);

// Restores one filtered row in place against the previous restored row (all zero for the
// first row); bytes_per_pixel is 3 or 4.
Status unfilter_png_rows(std::uint8_t filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> previous,
                         std::size_t bytes_per_pixel);

}  // namespace quorvalen
