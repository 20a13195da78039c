/*
 * Creates and draws tyre smoke as instanced quads. build_tyre_smoke uploads every cloud's birth
 * values into a read-only storage buffer and builds the uniform, a bind group with the stage's
 * depth, and a pipeline without a depth attachment. draw_tyre_smoke writes time, cloud count,
 * drag, dust flag and wind each frame, then draws six vertices per cloud over the stage's colour.
 */
#include "szenen/effekte/reifenqualm.h"

#include <array>
#include <cstring>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"

namespace quorvalen {
namespace {

using gpu::view;

struct Qualm {
  Vec4f zeit;  // t, cloud count, drag, dust flag
  Vec4f wind;
};
// Two Vec4f give the 32 bytes that the uniform buffer is created with.
static_assert(sizeof(Qualm) == 32);

// A storage buffer cannot be empty: one cloud that is never born.
constexpr Woelkchen UNSICHTBAR{{0, -100, 0, 1e6f}, {}, {}};

}  // namespace

QualmSatz build_tyre_smoke(const SzenenGeraet& geraet, const Buehne& buehne, std::span<const Woelkchen> woelkchen) {
  const gpu::Device& device = *geraet.device;
  QualmSatz satz;
  // anzahl keeps the real count, 0 for an empty list, while the buffer then holds only the unborn
  // cloud; so the draw is skipped but the binding is still valid.
  satz.anzahl = static_cast<std::uint32_t>(woelkchen.size());
  const std::span<const Woelkchen> inhalt = woelkchen.empty() ? std::span(&UNSICHTBAR, 1) : woelkchen;
  satz.woelkchen = device.create_filled_buffer(
      "reifenqualm woelkchen", WGPUBufferUsage_Storage, inhalt.size_bytes(),
      [&](std::span<std::uint8_t> ziel) { std::memcpy(ziel.data(), inhalt.data(), inhalt.size_bytes()); });
  satz.werte = device.create_buffer("reifenqualm", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Qualm));
  const gpu::BindGroupLayout layout =
      make_bind_group_layout(device.get(), "reifenqualm",
                             {buffer_entry(0, SICHTBAR_VF, WGPUBufferBindingType_Uniform),
                              texture_entry(1, SICHTBAR_VF, WGPUTextureSampleType_Depth),
                              buffer_entry(2, SICHTBAR_VF, WGPUBufferBindingType_ReadOnlyStorage)});
  satz.gruppe = make_bind_group(
      device.get(), "reifenqualm", layout.get(),
      {bind_buffer(0, satz.werte.get()), bind_view(1, buehne.tiefe_sicht.get()), bind_buffer(2, satz.woelkchen.get())});
  const gpu::ShaderModule modul = make_scene_module(device, "reifenqualm", "reifenqualm");
  const SzenenPipelineKontext kontext{device.get(), buehne.welt_layout.get(), buehne.leer_layout.get(), modul.get()};
  satz.pipeline = create_render_object(kontext, "reifenqualm", layout.get(), "vs_qualm", "fs_qualm",
                                       colour_target(FARBE_FORMAT, true), std::nullopt);
  return satz;
}

void draw_tyre_smoke(const QualmSatz& satz, const SzenenGeraet& geraet, const Buehne& buehne, float t, float zug,
                     Vec3 wind) {
  const auto& w = wgpu();
  const Qualm werte{{t, static_cast<float>(satz.anzahl), zug, satz.staub}, {wind.x, wind.y, wind.z, 0}};
  // The uniform is written even when there are no clouds; only the drawing is skipped.
  w.wgpuQueueWriteBuffer(buehne.queue, satz.werte.get(), 0, &werte, sizeof(werte));
  if (satz.anzahl == 0) return;
  WGPUCommandEncoderDescriptor e{};
  e.label = view("reifenqualm");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(buehne.device, &e));
  const WGPURenderPassColorAttachment farbe = loaded_attachment(buehne.farbe_sicht.get());
  WGPURenderPassDescriptor d{};
  d.label = view("reifenqualm");
  d.colorAttachmentCount = 1;
  d.colorAttachments = &farbe;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder.get(), &d));
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), satz.pipeline.get());
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, buehne.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, buehne.leer_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 2, satz.gruppe.get(), 0, nullptr);
  // Six vertices form one quad, and each instance index selects one cloud.
  w.wgpuRenderPassEncoderDraw(pass.get(), 6, satz.anzahl, 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
  pass.reset();
  geraet.device->submit(gpu::finish(encoder));
}

}  // namespace quorvalen
