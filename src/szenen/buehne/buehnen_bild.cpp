/*
 * Records the stage's part of a frame. `encode_stage_frame` opens one command encoder, records the
 * shadow pass and then the main pass into it, and submits it at once. In both passes group 0 is
 * the world group. Group 1 is the empty group in the shadow pass and the environment group in the
 * main pass. Group 2 belongs to each mesh and is set by `draw_mesh`, `draw_track` or `draw_car`
 * just before its indexed draw. A scene adds meshes through the span lists of `BuehnenBild` and
 * its own drawing through the optional callbacks, which run after the stage's own draws in each
 * pass.
 */
#include "szenen/buehne/buehnen_bild.h"

#include "plattform/webgpu/bau.h"
#include "szenen/geraet/zeitmessung.h"

namespace quorvalen {
namespace {

using gpu::view;

// Draws every placement of a scene mesh in one call: the group-2 binding carries the placements,
// and `instanzzahl` instances are drawn from instance 0.
void draw_mesh(WGPURenderPassEncoder pass, const GeraetTeil& teil) {
  const auto& w = wgpu();
  w.wgpuRenderPassEncoderSetBindGroup(pass, 2, teil.bindung.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetVertexBuffer(pass, 0, teil.ecken_puffer.get(), 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderSetIndexBuffer(pass, teil.index_puffer.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderDrawIndexed(pass, teil.indexzahl, teil.instanzzahl, 0, 0, 0);
}

// The track is one instance, with its own placement group in slot 2.
void draw_track(const Buehne& b, WGPURenderPassEncoder pass) {
  const auto& w = wgpu();
  w.wgpuRenderPassEncoderSetBindGroup(pass, 2, b.strecke.lage_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetVertexBuffer(pass, 0, b.strecke.ecken.get(), 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderSetIndexBuffer(pass, b.strecke.indizes.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderDrawIndexed(pass, b.strecke.indexzahl, 1, 0, 0, 0);
}

// Draws one index range as a single instance whose index is `instanz`, so the shader can tell
// parts apart by instance index. `basis_ecke` is added to every index of the range.
void draw_range(WGPURenderPassEncoder pass, const TeilBereich& bereich, std::uint32_t instanz) {
  wgpu().wgpuRenderPassEncoderDrawIndexed(pass, bereich.anzahl, 1, bereich.erster_index, bereich.basis_ecke, instanz);
}

void record_shadow_pass(const Buehne& b, WGPUCommandEncoder encoder, const BuehnenBild& bild,
                        const WGPUPassTimestampWrites* zeitstempel) {
  const auto& w = wgpu();
  WGPURenderPassDepthStencilAttachment tiefe{};
  tiefe.view = b.schattenkarte.get();
  tiefe.depthLoadOp = WGPULoadOp_Clear;
  tiefe.depthStoreOp = WGPUStoreOp_Store;
  tiefe.depthClearValue = 0;  // reversed depth: far
  WGPURenderPassDescriptor d{};
  d.label = view("schatten");
  d.depthStencilAttachment = &tiefe;
  d.timestampWrites = zeitstempel;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder, &d));
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, b.leer_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), b.strecke_schatten_pipeline.get());
  draw_track(b, pass.get());
  if (bild.wagen) {
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), b.wagen_schatten_pipeline.get());
    draw_car(b, pass.get());
  }
  // The pipeline is set again for each mesh because the car drawn just above may have left its own
  // shadow pipeline bound.
  for (const GeraetTeil* teil : bild.schatten_teile) {
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), b.strecke_schatten_pipeline.get());
    w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, b.leer_gruppe.get(), 0, nullptr);
    draw_mesh(pass.get(), *teil);
  }
  // The scene's shadow drawing comes last and inherits whatever pipeline and groups the previous
  // draw left bound.
  if (bild.schatten_zeichnung) bild.schatten_zeichnung(pass.get());
  w.wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace

// Each part k of `bereiche` is drawn with instance k. Each extra wheel i then redraws range 1 +
// `extra_raeder[i]` with instance 9 + i. For example, `extra_raeder` {2} draws `bereiche[3]` once
// more as instance 9.
void draw_car(const Buehne& b, WGPURenderPassEncoder pass) {
  const auto& w = wgpu();
  w.wgpuRenderPassEncoderSetBindGroup(pass, 2, b.wagen.gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetVertexBuffer(pass, 0, b.wagen.ecken.get(), 0, WGPU_WHOLE_SIZE);
  w.wgpuRenderPassEncoderSetIndexBuffer(pass, b.wagen.indizes.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
  for (std::uint32_t k = 0; k < b.wagen.bereiche.size(); ++k) draw_range(pass, b.wagen.bereiche[k], k);
  for (std::uint32_t i = 0; i < b.extra_raeder.size(); ++i) {
    draw_range(pass, b.wagen.bereiche[1 + b.extra_raeder[i]], 9 + i);
  }
}

// Two colour targets are cleared, the picture to opaque black and `geschw_sicht` to all zero.
// Depth is cleared to 0, which is far in reversed depth.
void record_main_pass(const Buehne& b, WGPUCommandEncoder encoder, const BuehnenBild& bild,
                      const WGPUPassTimestampWrites* zeitstempel) {
  const auto& w = wgpu();
  const WGPURenderPassColorAttachment farben[2] = {cleared_attachment(b.farbe_sicht.get(), {0, 0, 0, 1}),
                                                   cleared_attachment(b.geschw_sicht.get(), {0, 0, 0, 0})};
  WGPURenderPassDepthStencilAttachment tiefe{};
  tiefe.view = b.tiefe_sicht.get();
  tiefe.depthLoadOp = WGPULoadOp_Clear;
  tiefe.depthStoreOp = WGPUStoreOp_Store;
  tiefe.depthClearValue = 0;
  WGPURenderPassDescriptor d{};
  d.label = view("haupt");
  d.colorAttachmentCount = 2;
  d.colorAttachments = farben;
  d.depthStencilAttachment = &tiefe;
  d.timestampWrites = zeitstempel;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder, &d));
  WGPURenderPassEncoder p = pass.get();
  w.wgpuRenderPassEncoderSetBindGroup(p, 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(p, 1, b.umgebung_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetPipeline(p, b.strecke_pipeline.get());
  draw_track(b, p);
  // Scene meshes reuse the track pipeline and groups 0 and 1 still bound from the track draw.
  for (const GeraetTeil* teil : bild.haupt_teile) draw_mesh(p, *teil);
  if (bild.wagen) {
    w.wgpuRenderPassEncoderSetPipeline(p, b.wagen_pipeline.get());
    draw_car(b, p);
  }
  if (bild.haupt_zeichnung) bild.haupt_zeichnung(p);
  // The sky fills what nothing covers.
  w.wgpuRenderPassEncoderSetBindGroup(p, 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetPipeline(p, b.himmel_pipeline.get());
  w.wgpuRenderPassEncoderDraw(p, 3, 1, 0, 0);
  if (bild.wagen) {
    // The transparent headlight glass last, over the sky.
    w.wgpuRenderPassEncoderSetBindGroup(p, 1, b.umgebung_gruppe.get(), 0, nullptr);
    w.wgpuRenderPassEncoderSetPipeline(p, b.wagen_glas_pipeline.get());
    w.wgpuRenderPassEncoderSetBindGroup(p, 2, b.wagen.gruppe.get(), 0, nullptr);
    w.wgpuRenderPassEncoderSetVertexBuffer(p, 0, b.wagen.ecken.get(), 0, WGPU_WHOLE_SIZE);
    w.wgpuRenderPassEncoderSetIndexBuffer(p, b.wagen.indizes.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
    draw_range(p, b.wagen.glas, 0);
  }
  w.wgpuRenderPassEncoderEnd(p);
}

// The scene's own measured passes use queries 0 to 2n − 1, and the stage takes the next pair. For
// example, with n = 3 the start of the shadow pass goes to query 6 and the end of the main pass to
// query 7. The two stage passes are thus timed as one span: `anfang` sets only a beginning index,
// `ende` only an end index.
void encode_stage_frame(const Bildziel& ziel, std::uint32_t n, const BuehnenBild& bild) {
  const Buehne& b = ziel.buehne;
  WGPUCommandEncoderDescriptor d{};
  d.label = view("buehne");
  gpu::CommandEncoder encoder(wgpu().wgpuDeviceCreateCommandEncoder(b.device, &d));
  WGPUPassTimestampWrites anfang{}, ende{};
  if (ziel.zeitstempel != nullptr) {
    const WGPUQuerySet abfragen = ziel.zeitstempel->slots[ziel.zeitstempel->current].queries.get();
    anfang = {nullptr, abfragen, 2 * n, WGPU_QUERY_SET_INDEX_UNDEFINED};
    ende = {nullptr, abfragen, WGPU_QUERY_SET_INDEX_UNDEFINED, 2 * n + 1};
  }
  // Without a timestamp set, both passes receive nullptr and write no queries.
  const bool gemessen = ziel.zeitstempel != nullptr;
  record_shadow_pass(b, encoder.get(), bild, gemessen ? &anfang : nullptr);
  record_main_pass(b, encoder.get(), bild, gemessen ? &ende : nullptr);
  // The buffer is submitted at once, so any passes the scene encodes afterwards follow it on the
  // queue.
  const gpu::CommandBuffer befehle = gpu::finish(encoder);
  WGPUCommandBuffer puffer = befehle.get();
  wgpu().wgpuQueueSubmit(b.queue, 1, &puffer);
}

}  // namespace quorvalen
