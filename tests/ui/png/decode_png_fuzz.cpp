// libFuzzer entry: any bytes go through the PNG reader, which must answer with an image or
// an error text and never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/png/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = quorvalen::decode_png(std::string_view(reinterpret_cast<const char*>(data), size));
  if (result.ok() && result->pixels.size() != std::size_t{result->width} * result->height * 4) __builtin_trap();
  return 0;
}
