/*
 * Sets up and records the burnout scene's GPU work. The constructor builds the smoke pipeline and
 * its own bind group, which holds a uniform buffer and the stage's depth view. record_frame first
 * writes the car, world and smoke uniforms. It then encodes the stage frame and one timed pass
 * that blends the smoke faces over the colour target. The closing pass comes last. INFO is the
 * catalogue row that names the measured pass and its twin.
 */
#include "szenen/burnout/burnout.h"

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

using gpu::view;

Burnout::Burnout(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt,
                 const Einstellung& einstellung)
    : ablauf_(welt.car, scaled_pass_amount(einstellung, 0, BURNOUT_FLAECHEN)) {
  const gpu::Device& device = *geraet.device;
  const gpu::ShaderModule modul = make_scene_module(device, "rauch", "rauch");
  // This layout is group 2 in record_frame: binding 0 is the RauchWerte uniform, binding 1 the
  // stage depth texture.
  const gpu::BindGroupLayout layout =
      make_bind_group_layout(device.get(), "rauch",
                             {buffer_entry(0, SICHTBAR_VF, WGPUBufferBindingType_Uniform),
                              texture_entry(1, SICHTBAR_VF, WGPUTextureSampleType_Depth)});
  werte_ = device.create_buffer("rauch", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(RauchWerte));
  // The stage's depth view is bound once, here, so the smoke pass reads whatever that texture
  // holds when it runs.
  gruppe_ = make_bind_group(device.get(), "rauch", layout.get(),
                            {bind_buffer(0, werte_.get()), bind_view(1, buehne.tiefe_sicht.get())});
  const SzenenPipelineKontext kontext{device.get(), buehne.welt_layout.get(), buehne.umgebung_layout.get(),
                                      modul.get()};
  // No depth attachment is given, matching the render pass below, which has only a colour
  // attachment.
  pipeline_ = create_render_object(kontext, "rauch", layout.get(), "vs_rauch", "fs_rauch",
                                   colour_target(FARBE_FORMAT, true), std::nullopt);
}

namespace {

constexpr SzenenPass PASSES[] = {{"rauch",
                                  "Fuellrate: weiche Flaechen uebereinander, gemischt (Zwilling gpu_raster_fill)",
                                  "Zahl der Schichten",
                                  {"scene_burnout_fill", "gpu_raster_fill"}}};

}  // namespace

const SzenenInfo Burnout::INFO = {.name = "burnout",
                                  .titel = "Burnout",
                                  .banner = "BURNOUT",
                                  .untertitel = "Fill rate · volumetric smoke, 1,800 slices",
                                  .kurztitel = "Burnout · fill rate",
                                  .passes = PASSES,
                                  .nummer = 1,
                                  .dauer = 8.6f,
                                  .englisch = "burnout"};

const SzenenInfo& Burnout::szenen_info() const { return INFO; }

std::string Burnout::describe() const { return "rauch: " + std::to_string(ablauf_.faces()) + " Flaechen"; }

void Burnout::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  const WagenZustand jetzt = ablauf_.car(t);
  // The state 1/60 s earlier gives the motion vectors. The fourth light value of the current
  // state, the brake lights, goes into the light block.
  write_car_frame(b, jetzt, ablauf_.car(t - VORIGES_BILD), Lichter{{1, 1, 1, jetzt.lichter[3]}, {0, 0.55f, 0, 0}});
  // The world uniform must be written before the stage frame is encoded, since the stage passes
  // read it.
  fill_world_uniform(b, ablauf_.frame_settings(t));
  const RauchWerte werte = ablauf_.smoke_values(t);
  const auto& w = wgpu();
  w.wgpuQueueWriteBuffer(b.queue, werte_.get(), 0, &werte, sizeof(werte));

  // The stage is drawn first; the loaded attachment below keeps that picture, so the smoke blends
  // over it.
  encode_stage_frame(ziel, 1, BuehnenBild{});

  WGPUCommandEncoderDescriptor e{};
  e.label = view("rauch");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(b.device, &e));
  const WGPURenderPassColorAttachment farbe = loaded_attachment(b.farbe_sicht.get());
  // The smoke pass is measured at query pair 0.
  const PassZeitstempel zeitstempel(ziel, 0);
  WGPURenderPassDescriptor d{};
  d.label = view("rauch");
  d.colorAttachmentCount = 1;
  d.colorAttachments = &farbe;
  d.timestampWrites = zeitstempel.get();
  gpu::RenderPass pass(w.wgpuCommandEncoderBeginRenderPass(encoder.get(), &d));
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline_.get());
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 1, b.umgebung_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass.get(), 2, gruppe_.get(), 0, nullptr);
  // Six vertices per face and one instance per face, so 1800 instances at the nominal load.
  w.wgpuRenderPassEncoderDraw(pass.get(), 6, ablauf_.faces(), 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
  // The pass is released before the encoder is finished.
  pass.reset();
  ziel.geraet.device->submit(gpu::finish(encoder));

  // The closing pass comes after the smoke is submitted, so it sees the smoke.
  encode_final_pass(ziel, 1);
}

}  // namespace quorvalen
