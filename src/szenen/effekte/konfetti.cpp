/*
 * Builds and draws confetti as one instanced, indexed draw over the stage's colour and depth.
 * build_confetti makes the shader module, the uniform and its bind group, the pipeline, and a
 * 16-bit index buffer of KONFETTI_STAPEL quads. encode_confetti_pass binds the world group, the
 * empty group and the confetti group, then draws every index once per instance, with one instance
 * per stack of pieces.
 */
#include "szenen/effekte/konfetti.h"

#include <cstring>
#include <vector>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"

namespace quorvalen {
namespace {

using gpu::view;

constexpr std::uint32_t INDIZES = 6 * KONFETTI_STAPEL;

// Quad k uses vertices 4k to 4k+3 as the triangles 0-1-2 and 0-2-3. With 16384 quads the largest
// index is 65535, which still fits 16 bits.
std::vector<std::uint16_t> quad_indices() {
  std::vector<std::uint16_t> indizes;
  indizes.reserve(INDIZES);
  for (std::uint32_t k = 0; k < KONFETTI_STAPEL; ++k) {
    const auto e = static_cast<std::uint16_t>(4 * k);
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indizes.push_back(static_cast<std::uint16_t>(e + i));
  }
  return indizes;
}

}  // namespace

// This is a rounded-up division: 1,000,000 pieces gives 61 full stacks plus 1 for the remaining
// 576, so 62. Zero pieces gives zero instances.
std::uint32_t confetti_instances(std::uint32_t anzahl) {
  return anzahl / KONFETTI_STAPEL + (anzahl % KONFETTI_STAPEL != 0 ? 1 : 0);
}

KonfettiSatz build_confetti(const SzenenGeraet& geraet, const Buehne& buehne, std::uint32_t anzahl) {
  const gpu::Device& device = *geraet.device;
  KonfettiSatz satz;
  satz.anzahl = anzahl;
  const gpu::ShaderModule modul = make_scene_module(device, "konfetti", "konfetti");
  const gpu::BindGroupLayout layout =
      make_bind_group_layout(device.get(), "konfetti", {buffer_entry(0, SICHTBAR_VF, WGPUBufferBindingType_Uniform)});
  satz.werte =
      device.create_buffer("konfetti", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(KonfettiWerte));
  satz.gruppe = make_bind_group(device.get(), "konfetti", layout.get(), {bind_buffer(0, satz.werte.get())});
  const SzenenPipelineKontext kontext{device.get(), buehne.welt_layout.get(), buehne.leer_layout.get(), modul.get()};
  // Reversed depth: nearer is greater.
  satz.pipeline = create_render_object(kontext, "konfetti", layout.get(), "vs_konfetti", "fs_konfetti",
                                       colour_target(FARBE_FORMAT, false),
                                       depth_test(TIEFE_FORMAT, WGPUCompareFunction_Greater, true));
  const std::vector<std::uint16_t> indizes = quad_indices();
  satz.indizes =
      device.create_filled_buffer("konfetti indizes", WGPUBufferUsage_Index, indizes.size() * sizeof(std::uint16_t),
                                  [&](std::span<std::uint8_t> z) { std::memcpy(z.data(), indizes.data(), z.size()); });
  return satz;
}

void encode_confetti_pass(const KonfettiSatz& satz, const Bildziel& ziel, const WGPUPassTimestampWrites* zeitstempel) {
  const Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  WGPUCommandEncoderDescriptor e{};
  e.label = view("konfetti");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(b.device, &e));
  // Colour and depth are both loaded, so the confetti is drawn over the finished picture. Depth is
  // stored, so later passes see it.
  const WGPURenderPassColorAttachment farbe = loaded_attachment(b.farbe_sicht.get());
  WGPURenderPassDepthStencilAttachment tiefe{};
  tiefe.view = b.tiefe_sicht.get();
  tiefe.depthLoadOp = WGPULoadOp_Load;
  tiefe.depthStoreOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor d{};
  d.label = view("konfetti");
  d.colorAttachmentCount = 1;
  d.colorAttachments = &farbe;
  d.depthStencilAttachment = &tiefe;
  d.timestampWrites = zeitstempel;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder.get(), &d));
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), satz.pipeline.get());
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, b.leer_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 2, satz.gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetIndexBuffer(pass.get(), satz.indizes.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderDrawIndexed(pass.get(), INDIZES, confetti_instances(satz.anzahl), 0, 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
  // The pass is released after End and before the encoder is finished.
  pass.reset();
  ziel.geraet.device->submit(gpu::finish(encoder));
}

}  // namespace quorvalen
