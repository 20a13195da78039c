// The output picture of a test frame: made, read back after the final pass, looked at pixel by
// pixel and kept as a PNG under the build tree's test-bilder folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/matrizen.h"

namespace quorvalen {

inline constexpr std::uint32_t BREITE = 384, HOEHE = 216;  // the output picture of the tests

struct Ausgabe {
  gpu::Texture textur;
  gpu::TextureView sicht;
  gpu::Buffer lesen;
  std::uint32_t breite = BREITE;
  std::uint32_t hoehe = HOEHE;
};

Ausgabe make_output(const gpu::Device& device, WGPUTextureFormat format, std::uint32_t breite = BREITE,
                    std::uint32_t hoehe = HOEHE);

// RGBA8 rows of the output, or an empty list when it could not be read.
std::vector<std::uint8_t> read_output(const gpu::Device& device, const Ausgabe& a);

std::array<std::uint8_t, 3> pixel_at(const std::vector<std::uint8_t>& bild, std::uint32_t x, std::uint32_t y,
                                     std::uint32_t breite = BREITE, std::uint32_t hoehe = HOEHE);

// Where a world point lands in the output picture; (breite, hoehe) when it lies off the
// picture or behind the camera.
std::pair<std::uint32_t, std::uint32_t> project(const Kamera& k, Vec3 p, std::uint32_t breite = BREITE,
                                                std::uint32_t hoehe = HOEHE);

void save_picture(const std::vector<std::uint8_t>& bild, const std::string& name, std::uint32_t breite = BREITE,
                  std::uint32_t hoehe = HOEHE);

}  // namespace quorvalen
