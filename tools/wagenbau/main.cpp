// wagenbau <output file> <logo.png>: writes the car model file that the program embeds as
// data/wagen.bin, with the logo (images/logo.png) on the flanks and the wing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/marke/marke.h"
#include "ui/png/png.h"
#include "wagenbau/wagen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: wagenbau <Ausgabedatei> <logo.png>\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto logo = quorvalen::decode_png(png);
  if (!in || !logo.ok()) {
    std::fprintf(stderr, "wagenbau: %s: %s\n", argv[2], logo.ok() ? "nicht lesbar" : logo.fehler().c_str());
    return 1;
  }
  auto file = quorvalen::wagenbau::build_car_file(quorvalen::trim_to_content(*logo));
  if (!file.ok()) {
    std::fprintf(stderr, "wagenbau: %s\n", file.fehler().c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "wagenbau: %s laesst sich nicht schreiben\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu Byte\n", argv[1], file->size());
  return 0;
}
