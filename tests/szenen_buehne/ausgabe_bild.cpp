/*
 * Creates the picture a test frame renders into and brings it back to the CPU. make_output pairs a
 * render-attachment texture with a map-readable buffer of 4 bytes per pixel. read_output records a
 * texture-to-buffer copy, submits it and maps the buffer, so it has to come after the frame's
 * passes are submitted on the same device. pixel_at samples the returned bytes. project turns a
 * world point into the pixel that pixel_at expects. save_picture writes the bytes out as a PNG.
 */
#include "ausgabe_bild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plattform/webgpu/bau.h"
#include "png_writer.h"

namespace quorvalen {

Ausgabe make_output(const gpu::Device& device, WGPUTextureFormat format, std::uint32_t breite, std::uint32_t hoehe) {
  Ausgabe a;
  a.textur = make_texture(device.get(), "ausgabe", breite, hoehe, format,
                          WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  a.sicht = default_view(a.textur);
  a.lesen =
      device.create_buffer("ausgabe lesen", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, breite * hoehe * 4);
  a.breite = breite;
  a.hoehe = hoehe;
  return a;
}

std::vector<std::uint8_t> read_output(const gpu::Device& device, const Ausgabe& a) {
  gpu::CommandEncoder encoder = device.create_encoder();
  WGPUTexelCopyTextureInfo quelle{};
  quelle.texture = a.textur.get();
  quelle.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo ziel{};
  // Rows are packed with no padding, so the mapped bytes are indexed as (y·breite + x)·4. WebGPU
  // requires bytesPerRow to be a multiple of 256, and 384·4 = 1536 meets that.
  ziel.layout.bytesPerRow = a.breite * 4;
  ziel.layout.rowsPerImage = a.hoehe;
  ziel.buffer = a.lesen.get();
  WGPUExtent3D groesse{a.breite, a.hoehe, 1};
  wgpu().wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &quelle, &ziel, &groesse);
  device.submit(gpu::finish(encoder));
  // A failed map gives an empty vector rather than an error, and callers detect it by its size.
  return device.read_mapped(a.lesen.get(), 0, a.breite * a.hoehe * 4).value_or(std::vector<std::uint8_t>{});
}

std::array<std::uint8_t, 3> pixel_at(const std::vector<std::uint8_t>& bild, std::uint32_t x, std::uint32_t y,
                                     std::uint32_t breite, std::uint32_t hoehe) {
  if (x >= breite || y >= hoehe) {
    ADD_FAILURE() << "point outside the picture: " << x << "," << y;
    // Records a non-fatal failure and returns black, so the test goes on. The (breite, hoehe)
    // marker from project ends up here.
    return {};
  }
  // y is widened to size_t before multiplying. Only the first three bytes of the pixel are
  // returned, and the fourth is dropped.
  const std::uint8_t* p = &bild[(std::size_t{y} * breite + x) * 4];
  return {p[0], p[1], p[2]};
}

std::pair<std::uint32_t, std::uint32_t> project(const Kamera& k, Vec3 p, std::uint32_t breite, std::uint32_t hoehe) {
  const Mat4 m = camera_matrices(k);
  // Mat4 is column-major, with m[4·c + r] being row r of column c. Only clip rows 0, 1 and 3 are
  // needed because depth is not used.
  const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // NDC x in [-1, 1] maps to [0, breite]. y is flipped because NDC +y points up while picture rows
  // run down. For example, NDC (0, 0) at 384×216 gives pixel (192, 108).
  const float px = (x / w * 0.5f + 0.5f) * static_cast<float>(breite);
  const float py = (0.5f - y / w * 0.5f) * static_cast<float>(hoehe);
  // Converting an off-picture coordinate would be undefined; (breite, hoehe) is refused by
  // every pixel read and bounds check.
  const bool shown = w > 0 && px >= 0 && px < static_cast<float>(breite) && py >= 0 && py < static_cast<float>(hoehe);
  if (!shown) return {breite, hoehe};
  return {static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)};
}

void save_picture(const std::vector<std::uint8_t>& bild, const std::string& name, std::uint32_t breite,
                  std::uint32_t hoehe) {
  // create_directories succeeds without change when the folder already exists.
  std::filesystem::create_directories(QUORVALEN_TEST_BILDER);
  std::ofstream(std::string(QUORVALEN_TEST_BILDER) + "/" + name, std::ios::binary)
      << encode_png(PngBild{bild, breite, hoehe});
}

}  // namespace quorvalen
