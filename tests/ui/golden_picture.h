// Comparing drawn canvases with committed golden pictures, pixel for pixel. Every picture
// drawn is also kept in an artefact folder beside the build, to look at and to take over.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "png_writer.h"
#include "ui/leinwand/leinwand.h"
#include "ui/png/png.h"

namespace quorvalen {

inline void expect_golden(const Leinwand& canvas, const std::filesystem::path& golden_dir,
                          const std::filesystem::path& artefact_dir, const std::string& name) {
  const PngBild drawn = canvas_image(canvas);
  std::filesystem::create_directories(artefact_dir);
  std::ofstream(artefact_dir / name, std::ios::binary) << encode_png(drawn);

  std::ifstream in(golden_dir / name, std::ios::binary);
  ASSERT_TRUE(in) << "no golden picture " << name;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const Ergebnis<PngBild> golden = decode_png(bytes.str());
  ASSERT_TRUE(golden.ok()) << name << ": " << golden.fehler();
  ASSERT_EQ(golden->width, drawn.width) << name;
  ASSERT_EQ(golden->height, drawn.height) << name;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) differing += drawn.pixels[i] != golden->pixels[i];
  EXPECT_EQ(differing, 0u) << name << " differs from the golden picture; see " << artefact_dir;
}

// Pictures with text hold only with the DejaVu files they were drawn with (fonts-dejavu-core
// 2.37, pinned by the install script); another version draws other outlines.
inline bool pinned_fonts() {
  const std::pair<const char*, std::uintmax_t> files[] = {
      {"DejaVuSans.ttf", 759720}, {"DejaVuSans-Bold.ttf", 708920}, {"DejaVuSansMono.ttf", 343140}};
  for (const auto& [file, size] : files) {
    std::error_code error;
    if (std::filesystem::file_size(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file, error) != size) {
      return false;
    }
  }
  return true;
}

}  // namespace quorvalen
