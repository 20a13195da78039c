// libFuzzer target: the car file reader must refuse or accept any bytes without crashing,
// as a whole file (inflating) and as an inflated body.
#include <cstddef>
#include <cstdint>
#include <span>

#include "szenen/wagen/wagen_datei.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)quorvalen::read_car_body(bytes);
  (void)quorvalen::read_car_file(bytes);
  return 0;
}
