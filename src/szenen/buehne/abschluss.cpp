/*
 * Draws the stage's intermediate colour picture onto the frame's output and submits it together
 * with the frame's timestamp resolve. The final pipeline is looked up by output format in the
 * stage's list and built the first time that format appears. The 16-byte uniform of exposure and
 * vignette is rewritten only when its values differ from what was last written. encode_final_pass
 * uses one command encoder for the draw, the query resolve and the read-back copy, then submits it
 * to the stage's queue.
 */
#include "szenen/buehne/abschluss.h"

#include <array>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"

namespace quorvalen {
namespace {

using gpu::view;

// The layout has the abschluss layout as its only group, so group 0 holds the picture, sampler and
// uniform bound once in build_stage.
gpu::RenderPipeline make_final_pipeline(const gpu::Device& device, const Buehne& b, WGPUTextureFormat format) {
  const gpu::ShaderModule modul = make_scene_module(device, "abschluss", "abschluss");
  const gpu::PipelineLayout layout = make_pipeline_layout(b.device, "abschluss", {b.abschluss_layout.get()});
  return make_full_picture_pipeline(b.device, "abschluss", layout.get(), modul.get(), "vs_abschluss", "fs_abschluss",
                                    format);
}

// A linear search over the formats seen so far; a format that is missing gets one pipeline,
// appended and kept for the stage's life.
WGPURenderPipeline final_pipeline(const gpu::Device& device, Buehne& b, WGPUTextureFormat format) {
  for (const auto& [f, pipeline] : b.abschluss_pipelines) {
    if (f == format) return pipeline.get();
  }
  b.abschluss_pipelines.emplace_back(format, make_final_pipeline(device, b, format));
  return b.abschluss_pipelines.back().second.get();
}

void draw_picture(const Bildziel& ziel, WGPUCommandEncoder encoder, WGPUTextureFormat format) {
  Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  const WGPURenderPipeline pipeline = final_pipeline(*ziel.geraet.device, b, format);
  // Exposure and vignette, padded with two zeros to fill the 16-byte uniform.
  const std::array<float, 4> werte{b.belichtung, b.vignette, 0, 0};
  // abschluss_werte starts at all zeros, so the first frame writes the uniform unless exposure and
  // vignette are both zero; e.g. {0.62, 0.25, 0, 0} differs and is written.
  if (werte != b.abschluss_werte) {
    w.wgpuQueueWriteBuffer(b.queue, b.abschluss.get(), 0, werte.data(), sizeof(werte));
    b.abschluss_werte = werte;
  }
  // The output is cleared to opaque black before the picture is drawn over it.
  const WGPURenderPassColorAttachment farbe = cleared_attachment(ziel.ziel, {0, 0, 0, 1});
  WGPURenderPassDescriptor d{};
  d.label = view("abschluss");
  d.colorAttachmentCount = 1;
  d.colorAttachments = &farbe;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder, &d));
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, b.abschluss_gruppe.get(), 0, nullptr);
  // Three vertices and one instance, with no vertex buffer bound.
  w.wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace

void encode_final_pass(const Bildziel& ziel, std::uint32_t n) {
  const auto& w = wgpu();
  WGPUCommandEncoderDescriptor d{};
  d.label = view("abschluss");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(ziel.buehne.device, &d));
  // Without a format nothing is drawn, but timestamps are still resolved and the encoder is still
  // submitted.
  if (ziel.format) draw_picture(ziel, encoder.get(), *ziel.format);
  if (ziel.zeitstempel != nullptr) {
    const ZeitstempelPlatz& platz = ziel.zeitstempel->slots[ziel.zeitstempel->current];
    // Two queries for each measured pass plus two more; with n = 3 that is 8 queries, indices 0 to
    // 7.
    const std::uint32_t abfragen = 2 * n + 2;
    w.wgpuCommandEncoderResolveQuerySet(encoder.get(), platz.queries.get(), 0, abfragen, platz.resolve.get(), 0);
    // Each timestamp takes 8 bytes, so n = 3 copies 64 bytes.
    w.wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), platz.resolve.get(), 0, platz.readback.get(), 0,
                                           std::uint64_t{abfragen} * 8);
  }
  const gpu::CommandBuffer befehle = gpu::finish(encoder);
  WGPUCommandBuffer puffer = befehle.get();
  w.wgpuQueueSubmit(ziel.buehne.queue, 1, &puffer);
}

}  // namespace quorvalen
