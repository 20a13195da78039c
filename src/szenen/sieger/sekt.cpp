/*
 * Draws the champagne as screen-space liquid in seven passes. Droplet depth and additive thickness
 * come first, then four separable smoothing passes on the depth that alternate x and y between two
 * textures, and a final composite into the stage colour. The composite reads a copy of the picture
 * taken before the liquid. build_champagne creates all textures, layouts, groups and pipelines
 * once; upload_droplets fills the packed droplet buffer each frame; encode_champagne records and
 * submits the passes.
 */
#include "szenen/sieger/sekt.h"

#include <algorithm>
#include <array>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"

namespace quorvalen {
namespace {

using gpu::view;

// Two 16-bit float channels for the summed thickness, and one 32-bit float channel for the
// smoothed depth.
constexpr WGPUTextureFormat DICKE_FORMAT = WGPUTextureFormat_RG16Float;
constexpr WGPUTextureFormat GLATT_FORMAT = WGPUTextureFormat_R32Float;
// Adds source to destination on both colour and alpha, so overlapping droplets sum their
// thickness.
constexpr WGPUBlendState ADDITIV{{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
                                 {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One}};

// Every picture of the effect has the stage colour's size.
gpu::Texture picture(WGPUDevice d, std::string_view label, WGPUTextureFormat format, WGPUTextureUsage usage) {
  return make_texture(d, label, FARBE_BREITE, FARBE_HOEHE, format, usage);
}

// A 16-byte uniform holding the smoothing direction that the shared smoothing pipelines read.
gpu::Buffer direction(const gpu::Device& device, const Vec4f& richtung) {
  return device.create_filled_buffer(
      "glatt richtung", WGPUBufferUsage_Uniform, sizeof(richtung), [&](std::span<std::uint8_t> ziel) {
        std::copy_n(reinterpret_cast<const std::uint8_t*>(richtung.data()), sizeof(richtung), ziel.data());
      });
}

// Group 0 is the stage's world group, group 1 its empty group and group 2 the pass's own group.
// This matches the layouts given to the pipeline context.
void set_groups(WGPURenderPassEncoder pass, const Buehne& b, const gpu::BindGroup& eigene) {
  const auto& w = wgpu();
  w.wgpuRenderPassEncoderSetBindGroup(pass, 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass, 1, b.leer_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass, 2, eigene.get(), 0, nullptr);
}

// One pass of the encoder: one pipeline, one group of its own, `ecken` x `instanzen` vertices.
struct SektPass {
  std::string_view label;
  const WGPURenderPassColorAttachment* farbe;
  const WGPURenderPassDepthStencilAttachment* tiefe;
  const gpu::RenderPipeline& pipeline;
  const gpu::BindGroup& gruppe;
  std::uint32_t ecken;
  std::uint32_t instanzen;
};

void record_pass(WGPUCommandEncoder encoder, const Buehne& b, const SektPass& p) {
  const auto& w = wgpu();
  WGPURenderPassDescriptor d{};
  d.label = view(p.label);
  // A pass without a colour target is depth-only, as the droplet depth pass is.
  d.colorAttachmentCount = p.farbe != nullptr ? 1 : 0;
  d.colorAttachments = p.farbe;
  d.depthStencilAttachment = p.tiefe;
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder, &d));
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), p.pipeline.get());
  set_groups(pass.get(), b, p.gruppe);
  // One call draws `instanzen` instances of `ecken` vertices: six per droplet, or one full-screen
  // triangle of three.
  w.wgpuRenderPassEncoderDraw(pass.get(), p.ecken, p.instanzen, 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace

// Four Vec4s, the first offset from the podium point, copied as one uniform block that the shader
// module reads.
SektWerte champagne_values(Vec3 podium) {
  return {{podium.x - 16, -0.5f, podium.z - 26, 32},
          {0.0054f, 0.75f, 1782.0625f, 0.40402624f},
          {0.9f, 2.4f, 7.5f, 140},
          {0.016f, 0.03f, 8, 1.3f}};
}

Sekt build_champagne(const SzenenGeraet& geraet, const Buehne& buehne, Vec3 podium, std::uint64_t tropfen) {
  const gpu::Device& device = *geraet.device;
  const WGPUDevice d = device.get();
  const gpu::ShaderModule modul = make_scene_module(device, "sekt", "sekt");
  Sekt s;

  const SektWerte werte = champagne_values(podium);
  s.werte =
      device.create_filled_buffer("sekt", WGPUBufferUsage_Uniform, sizeof(werte), [&](std::span<std::uint8_t> ziel) {
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&werte), sizeof(werte), ziel.data());
      });
  // At least one slot, so the droplet buffer is never created empty; each droplet is one packed
  // 64-bit value.
  s.platz = std::max<std::uint64_t>(tropfen, 1);
  s.tropfen = device.create_buffer("tropfen", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst,
                                   s.platz * sizeof(std::uint64_t));
  s.richtung_x = direction(device, {1, 0, 0, 0});
  s.richtung_y = direction(device, {0, 1, 0, 0});

  const WGPUTextureUsage gezeichnet = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
  s.tiefe = picture(d, "sekt tiefe", TIEFE_FORMAT, gezeichnet);
  s.dicke = picture(d, "sekt dicke", DICKE_FORMAT, gezeichnet);
  s.glatt_a = picture(d, "sekt glatt a", GLATT_FORMAT, gezeichnet);
  s.glatt_b = picture(d, "sekt glatt b", GLATT_FORMAT, gezeichnet);
  // Also a copy source: what lay behind the liquid can be read back.
  s.hinter = picture(d, "sekt hinter", FARBE_FORMAT,
                     WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopySrc);
  s.tiefe_sicht = default_view(s.tiefe);
  s.dicke_sicht = default_view(s.dicke);
  s.glatt_a_sicht = default_view(s.glatt_a);
  s.glatt_b_sicht = default_view(s.glatt_b);
  const gpu::TextureView hinter_sicht = default_view(s.hinter);
  s.abtaster = make_sampler(d, "sekt", WGPUAddressMode_ClampToEdge, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Nearest,
                            WGPUCompareFunction_Undefined);

  const WGPUShaderStage F = WGPUShaderStage_Fragment;
  const auto uniform = [](std::uint32_t binding, WGPUShaderStage sichtbar) {
    return buffer_entry(binding, sichtbar, WGPUBufferBindingType_Uniform);
  };
  // Binding numbers must match those of the "sekt" shader module; the uniform block is binding 0
  // in every layout.
  const gpu::BindGroupLayout teilchen_layout = make_bind_group_layout(
      d, "sekt teilchen",
      {uniform(0, SICHTBAR_VF), buffer_entry(1, WGPUShaderStage_Vertex, WGPUBufferBindingType_ReadOnlyStorage),
       texture_entry(2, F, WGPUTextureSampleType_Depth)});
  const gpu::BindGroupLayout erst_layout = make_bind_group_layout(
      d, "sekt erst", {uniform(0, F), texture_entry(3, F, WGPUTextureSampleType_Depth), uniform(8, F)});
  const gpu::BindGroupLayout dann_layout = make_bind_group_layout(
      d, "sekt dann", {uniform(0, F), texture_entry(4, F, WGPUTextureSampleType_UnfilterableFloat), uniform(8, F)});
  const gpu::BindGroupLayout zusammen_layout = make_bind_group_layout(
      d, "sekt zusammen",
      {uniform(0, F), texture_entry(2, F, WGPUTextureSampleType_Depth),
       texture_entry(4, F, WGPUTextureSampleType_UnfilterableFloat),
       texture_entry(5, F, WGPUTextureSampleType_UnfilterableFloat), texture_entry(6, F, WGPUTextureSampleType_Float),
       sampler_entry(7, F, WGPUSamplerBindingType_Filtering)});

  const WGPUBindGroupEntry sekt = bind_buffer(0, s.werte.get());
  const WGPUTextureView szenen_tiefe = buehne.tiefe_sicht.get();
  s.teilchen_gruppe = make_bind_group(d, "sekt teilchen", teilchen_layout.get(),
                                      {sekt, bind_buffer(1, s.tropfen.get()), bind_view(2, szenen_tiefe)});
  // The smoothing ping-pong: the first pass reads the droplet depth along x into glatt_a. dann_a
  // reads glatt_a along y, and dann_b reads glatt_b along x. No pass reads the texture it writes.
  s.erst_gruppe = make_bind_group(d, "sekt erst", erst_layout.get(),
                                  {sekt, bind_view(3, s.tiefe_sicht.get()), bind_buffer(8, s.richtung_x.get())});
  s.dann_a_gruppe = make_bind_group(d, "sekt dann a", dann_layout.get(),
                                    {sekt, bind_view(4, s.glatt_a_sicht.get()), bind_buffer(8, s.richtung_y.get())});
  s.dann_b_gruppe = make_bind_group(d, "sekt dann b", dann_layout.get(),
                                    {sekt, bind_view(4, s.glatt_b_sicht.get()), bind_buffer(8, s.richtung_x.get())});
  s.zusammen_gruppe = make_bind_group(
      d, "sekt zusammen", zusammen_layout.get(),
      {sekt, bind_view(2, szenen_tiefe), bind_view(4, s.glatt_b_sicht.get()), bind_view(5, s.dicke_sicht.get()),
       bind_view(6, hinter_sicht.get()), bind_sampler(7, s.abtaster.get())});

  const SzenenPipelineKontext kontext{d, buehne.welt_layout.get(), buehne.leer_layout.get(), modul.get()};
  WGPUColorTargetState dicke_ziel = colour_target(DICKE_FORMAT, false);
  dicke_ziel.blend = &ADDITIV;
  // Clearing to 0 and testing Greater keeps the largest depth value each pixel receives.
  s.tiefe_pipeline =
      create_render_object(kontext, "sekt tiefe", teilchen_layout.get(), "vs_tropfen", "fs_tropfen_tiefe", std::nullopt,
                           depth_test(TIEFE_FORMAT, WGPUCompareFunction_Greater, true));
  // No depth attachment: every droplet adds its thickness, hidden or not.
  s.dicke_pipeline = create_render_object(kontext, "sekt dicke", teilchen_layout.get(), "vs_tropfen",
                                          "fs_tropfen_dicke", dicke_ziel, std::nullopt);
  s.erst_pipeline = create_render_object(kontext, "sekt glatt erst", erst_layout.get(), "vs_voll", "fs_glatt_erst",
                                         colour_target(GLATT_FORMAT, false), std::nullopt);
  s.dann_pipeline = create_render_object(kontext, "sekt glatt dann", dann_layout.get(), "vs_voll", "fs_glatt_dann",
                                         colour_target(GLATT_FORMAT, false), std::nullopt);
  s.zusammen_pipeline = create_render_object(kontext, "sekt zusammen", zusammen_layout.get(), "vs_voll", "fs_zusammen",
                                             colour_target(FARBE_FORMAT, false), std::nullopt);
  return s;
}

std::uint32_t upload_droplets(const Sekt& sekt, WGPUQueue queue, std::span<const std::uint64_t> gepackt) {
  // Never writes more droplets than the buffer has slots. The returned count is what
  // encode_champagne should draw.
  const std::size_t n = std::min<std::size_t>(gepackt.size(), sekt.platz);
  if (n > 0) wgpu().wgpuQueueWriteBuffer(queue, sekt.tropfen.get(), 0, gepackt.data(), n * sizeof(std::uint64_t));
  return static_cast<std::uint32_t>(n);
}

void encode_champagne(const Sekt& sekt, const Bildziel& ziel, std::uint32_t tropfen) {
  // Nothing is recorded or submitted for zero droplets, so the stage picture stays as it is.
  if (tropfen == 0) return;
  const Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  WGPUCommandEncoderDescriptor e{};
  e.label = view("sekt");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(b.device, &e));

  // Must precede the composite pass, which loads and writes b.farbe while reading the copy.
  copy_picture(encoder.get(), b.farbe.get(), sekt.hinter.get());

  WGPURenderPassDepthStencilAttachment kugeln{};
  kugeln.view = sekt.tiefe_sicht.get();
  kugeln.depthLoadOp = WGPULoadOp_Clear;
  kugeln.depthStoreOp = WGPUStoreOp_Store;
  kugeln.depthClearValue = 0;
  const WGPUColor null{0, 0, 0, 0};
  const WGPURenderPassColorAttachment dicke = cleared_attachment(sekt.dicke_sicht.get(), null);
  const WGPURenderPassColorAttachment glatt_a = cleared_attachment(sekt.glatt_a_sicht.get(), null);
  const WGPURenderPassColorAttachment glatt_b = cleared_attachment(sekt.glatt_b_sicht.get(), null);
  const WGPURenderPassColorAttachment bild = loaded_attachment(b.farbe_sicht.get());

  // The order matters: depth, thickness, smoothing x, y, x, y, then the composite, which reads the
  // final glatt_b together with the thickness and the saved picture.
  const std::array<SektPass, 7> passes{{
      {"sekt tiefe", nullptr, &kugeln, sekt.tiefe_pipeline, sekt.teilchen_gruppe, 6, tropfen},
      {"sekt dicke", &dicke, nullptr, sekt.dicke_pipeline, sekt.teilchen_gruppe, 6, tropfen},
      {"sekt glatt 1", &glatt_a, nullptr, sekt.erst_pipeline, sekt.erst_gruppe, 3, 1},
      {"sekt glatt 2", &glatt_b, nullptr, sekt.dann_pipeline, sekt.dann_a_gruppe, 3, 1},
      {"sekt glatt 3", &glatt_a, nullptr, sekt.dann_pipeline, sekt.dann_b_gruppe, 3, 1},
      {"sekt glatt 4", &glatt_b, nullptr, sekt.dann_pipeline, sekt.dann_a_gruppe, 3, 1},
      {"sekt zusammen", &bild, nullptr, sekt.zusammen_pipeline, sekt.zusammen_gruppe, 3, 1},
  }};
  for (const SektPass& p : passes) record_pass(encoder.get(), b, p);
  // All seven passes go to the device in a single submission.
  ziel.geraet.device->submit(gpu::finish(encoder));
}

}  // namespace quorvalen
