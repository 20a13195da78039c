/*
 * Gives the bytes of the embedded data/wagen.bin and reads them into the car model. An absent file
 * yields an empty span and its own error message.
 */
#include "plattform/embedded.h"
#include "szenen/wagen/wagen_datei.h"

namespace quorvalen {

std::span<const std::uint8_t> embedded_car_file() {
  const auto file = embedded_file("data/wagen.bin");
  if (!file) return {};
  return {reinterpret_cast<const std::uint8_t*>(file->data()), file->size()};
}

Ergebnis<WagenModell> read_car_model() {
  // A missing file is reported by name instead of as a parse failure of zero bytes.
  if (embedded_car_file().empty()) return fehler("wagen.bin fehlt im Programm");
  return read_car_file(embedded_car_file());
}

}  // namespace quorvalen
