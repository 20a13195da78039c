// Writes RGBA images as PNG files (8-bit RGBA, no interlace): for the picture generator and
// for tests that keep the pictures they drew. Same input, same bytes.
#pragma once

#include <string>
#include <string_view>

#include "ui/leinwand/leinwand.h"

namespace quorvalen {

// title, when not empty, goes into a tEXt chunk with the keyword "Title".
std::string encode_png(const PngBild& image, std::string_view title = {});

// Copies the canvas pixels into an opaque RGBA image.
PngBild canvas_image(const Leinwand& canvas);

}  // namespace quorvalen
