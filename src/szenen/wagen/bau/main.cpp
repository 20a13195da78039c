// wagenbau <output file>: writes the car model file that the program embeds as data/wagen.bin.
#include <cstdio>
#include <fstream>

#include "szenen/wagen/bau/ersatzlogo.h"
#include "szenen/wagen/bau/wagen.h"

// Exits with 2 for a wrong argument count and with 1 when building or writing fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: wagenbau <Ausgabedatei>\n");
    return 2;
  }
  // The car file is built with the picture from fixture_logo as its logo.
  auto file = quorvalen::wagenbau::build_car_file(quorvalen::wagenbau::fixture_logo());
  if (!file.ok()) {
    std::fprintf(stderr, "wagenbau: %s\n", file.fehler().c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
  // The stream state after flush also reflects a failed open or write, so one check covers them
  // all.
  if (!out.flush()) {
    std::fprintf(stderr, "wagenbau: %s laesst sich nicht schreiben\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu Byte\n", argv[1], file->size());
  return 0;
}
