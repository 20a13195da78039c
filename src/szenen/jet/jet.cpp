/*
 * Sets up and records the jet scene's GPU work. The constructor makes the fireworks and flares
 * uniforms, a half-size volume texture and an integer spark buffer, then bind groups and pipelines
 * that all come from one shader module. Each frame, record_frame uploads the jet's pose and the
 * uniforms and lets the stage draw its picture and depth. It then submits four encoders in turn:
 * the smoke compute, the composite with flares and flames, the spark compute and the spark image.
 * The GPU sees them in submission order, so the spark buffer cleared in the second submission is
 * empty when the third adds into it.
 */
#include "szenen/jet/jet.h"

#include <algorithm>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehne_teile.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/szenen_pipeline.h"
#include "szenen/jet/feuerwerk.h"
#include "szenen/jet/flug.h"
#include "szenen/jet/jet_aufnahme.h"
#include "szenen/jet/jet_netz.h"

namespace quorvalen {
namespace {

using gpu::view;

// The smoke is computed at half width and half height; for a 2560 x 1440 picture that is 1280 x
// 720. The spark buffer holds three u32 per pixel: 2560 x 1440 x 3 x 4 = 44,236,800 bytes, formed
// in 64 bits as a buffer size.
constexpr std::uint32_t VOLUMEN_BREITE = FARBE_BREITE / 2, VOLUMEN_HOEHE = FARBE_HOEHE / 2;
constexpr std::uint64_t SAMMEL_BYTES = std::uint64_t{FARBE_BREITE} * FARBE_HOEHE * 3 * sizeof(std::uint32_t);
// Passed to encode_stage_frame and encode_final_pass; the measured passes use timestamp pairs 0
// ("rauch") and 1 ("funken"), the order of PASSES.
constexpr std::uint32_t MESSUNGEN = 2;         // "rauch" and "funken"
constexpr std::uint32_t ZEILE = 65535;         // most workgroups along one dispatch dimension
// The flames are drawn as 2 x 14 = 28 instances of six vertices each.
constexpr std::uint32_t FLAMMEN_STUECKE = 14;  // quads per afterburner flame, two flames

// The scene picture stays as it is where the light is added: scene x transmittance + light.
constexpr WGPUBlendState DURCHLASS{{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_SrcAlpha},
                                   {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero}};
// Adds the source to the destination in colour and alpha, so sparks, flames and flare heads only
// brighten the picture.
constexpr WGPUBlendState ADDITIV{{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
                                 {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One}};

// The target keeps a pointer to mischung, so the blend state must outlive pipeline creation; the
// callers pass the namespace constants above.
WGPUColorTargetState blended(const WGPUBlendState& mischung) {
  WGPUColorTargetState ziel = colour_target(FARBE_FORMAT, false);
  ziel.blend = &mischung;
  return ziel;
}

// Loads and keeps the depth the stage wrote, so the flares and flames can be tested against the
// scene; no stencil operations are set.
WGPURenderPassDepthStencilAttachment loaded_depth(const Buehne& b) {
  WGPURenderPassDepthStencilAttachment tiefe{};
  tiefe.view = b.tiefe_sicht.get();
  tiefe.depthLoadOp = WGPULoadOp_Load;
  tiefe.depthStoreOp = WGPUStoreOp_Store;
  return tiefe;
}

gpu::CommandEncoder begin_encoder(const Buehne& b, std::string_view label) {
  WGPUCommandEncoderDescriptor d{};
  d.label = view(label);
  return gpu::CommandEncoder(wgpu().wgpuDeviceCreateCommandEncoder(b.device, &d));
}

// One render pass over the stage's picture, the depth tested when given.
gpu::RenderPass begin_picture_pass(const Buehne& b, WGPUCommandEncoder encoder, std::string_view label,
                                   const WGPURenderPassDepthStencilAttachment* tiefe) {
  const WGPURenderPassColorAttachment farbe = loaded_attachment(b.farbe_sicht.get());
  WGPURenderPassDescriptor d{};
  d.label = view(label);
  d.colorAttachmentCount = 1;
  d.colorAttachments = &farbe;
  d.depthStencilAttachment = tiefe;
  return gpu::RenderPass(wgpu().wgpuCommandEncoderBeginRenderPass(encoder, &d));
}

// Group 0 is the world, group 1 the stage's empty group and group 2 the pass's own, in the same
// order as the layouts given to SzenenPipelineKontext in the constructor.
void set_groups(WGPURenderPassEncoder pass, const Buehne& b, const gpu::BindGroup& eigene) {
  const auto& w = wgpu();
  w.wgpuRenderPassEncoderSetBindGroup(pass, 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass, 1, b.leer_gruppe.get(), 0, nullptr);
  w.wgpuRenderPassEncoderSetBindGroup(pass, 2, eigene.get(), 0, nullptr);
}

// A render pass that draws one triangle over the whole picture, no depth attached.
void draw_over_picture(const Buehne& b, WGPUCommandEncoder encoder, std::string_view label,
                       const gpu::RenderPipeline& pipeline, const gpu::BindGroup& gruppe) {
  const auto& w = wgpu();
  gpu::RenderPass pass = begin_picture_pass(b, encoder, label, nullptr);
  w.wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  set_groups(pass.get(), b, gruppe);
  w.wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  w.wgpuRenderPassEncoderEnd(pass.get());
}

// A measured compute pass in an encoder of its own, submitted at once.
void run_compute(const Bildziel& ziel, std::string_view label, std::uint32_t paar, const gpu::ComputePipeline& pipeline,
                 const gpu::BindGroup& gruppe, std::uint32_t x, std::uint32_t y) {
  const Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  gpu::CommandEncoder encoder = begin_encoder(b, label);
  // Timestamp writes for the measured pair paar (0 or 1 here), bracketing only this compute pass.
  const PassZeitstempel zeitstempel(ziel, paar);
  WGPUComputePassDescriptor d{};
  d.label = view(label);
  d.timestampWrites = zeitstempel.get();
  gpu::ComputePass pass(w.wgpuCommandEncoderBeginComputePass(encoder.get(), &d));
  w.wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
  w.wgpuComputePassEncoderSetBindGroup(pass.get(), 0, b.welt_gruppe.get(), 0, nullptr);
  w.wgpuComputePassEncoderSetBindGroup(pass.get(), 1, b.leer_gruppe.get(), 0, nullptr);
  w.wgpuComputePassEncoderSetBindGroup(pass.get(), 2, gruppe.get(), 0, nullptr);
  w.wgpuComputePassEncoderDispatchWorkgroups(pass.get(), x, y, 1);
  w.wgpuComputePassEncoderEnd(pass.get());
  // The ended pass is released so that no pass handle remains when the encoder is finished.
  pass.reset();
  ziel.geraet.device->submit(gpu::finish(encoder));
}

}  // namespace

// Both counts are scaled from the nominal loads (32 steps, 600,000 sparks) by pass index 0 and 1,
// matching the order of PASSES.
Jet::Jet(const SzenenGeraet& geraet, const Buehne& buehne, const Einstellung& einstellung)
    : schritte_(scaled_pass_amount(einstellung, 0, JET_SCHRITTE)),
      funken_zahl_(scaled_pass_amount(einstellung, 1, JET_FUNKEN)) {
  const gpu::Device& device = *geraet.device;
  const WGPUDevice d = device.get();
  const gpu::ShaderModule modul = make_scene_module(device, "jet", "jet");

  feuerwerk_ = device.create_buffer("feuerwerk", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Feuerwerk));
  // The smoke compute writes this texture as storage and the composite reads it as a texture,
  // hence both usages.
  volumen_bild_ = make_texture(d, "volumen", VOLUMEN_BREITE, VOLUMEN_HOEHE, FARBE_FORMAT,
                               WGPUTextureUsage_TextureBinding | WGPUTextureUsage_StorageBinding);
  volumen_sicht_ = default_view(volumen_bild_);
  // CopyDst lets each frame's composite encoder zero the buffer with
  // wgpuCommandEncoderClearBuffer.
  sammeln_ = device.create_buffer("funken sammeln", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, SAMMEL_BYTES);

  const auto uniform = [](std::uint32_t binding) {
    return buffer_entry(binding, SICHTBAR_VFC, WGPUBufferBindingType_Uniform);
  };
  // Each binding number names one resource across all layouts: 0 the fireworks uniform, 1 the
  // depth, 2 the volume as storage, 3 the volume as texture, 4 the sparks read-write, 5 the sparks
  // read-only, 6 the flares uniform. Each bind group for group 2 holds only its own subset.
  const gpu::BindGroupLayout volumen_layout =
      make_bind_group_layout(d, "volumen",
                             {uniform(0), texture_entry(1, WGPUShaderStage_Compute, WGPUTextureSampleType_Depth),
                              storage_texture_entry(2, FARBE_FORMAT)});
  const gpu::BindGroupLayout zusammen_layout =
      make_bind_group_layout(d, "zusammen",
                             {texture_entry(1, WGPUShaderStage_Fragment, WGPUTextureSampleType_Depth),
                              texture_entry(3, WGPUShaderStage_Fragment, WGPUTextureSampleType_Float)});
  const gpu::BindGroupLayout funken_layout = make_bind_group_layout(
      d, "funken", {uniform(0), buffer_entry(4, WGPUShaderStage_Compute, WGPUBufferBindingType_Storage)});
  const gpu::BindGroupLayout funken_bild_layout = make_bind_group_layout(
      d, "funken bild", {uniform(0), buffer_entry(5, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage)});
  const gpu::BindGroupLayout flamme_layout = make_bind_group_layout(d, "flamme", {uniform(0)});

  // The smoke compute and the composite read the stage's depth view, which is later attached as
  // depth for the flares and flames.
  const WGPUTextureView tiefe = buehne.tiefe_sicht.get();
  volumen_gruppe_ =
      make_bind_group(d, "jet", volumen_layout.get(),
                      {bind_buffer(0, feuerwerk_.get()), bind_view(1, tiefe), bind_view(2, volumen_sicht_.get())});
  zusammen_gruppe_ =
      make_bind_group(d, "jet", zusammen_layout.get(), {bind_view(1, tiefe), bind_view(3, volumen_sicht_.get())});
  funken_gruppe_ = make_bind_group(d, "jet", funken_layout.get(),
                                   {bind_buffer(0, feuerwerk_.get()), bind_buffer(4, sammeln_.get())});
  funken_bild_gruppe_ = make_bind_group(d, "jet", funken_bild_layout.get(),
                                        {bind_buffer(0, feuerwerk_.get()), bind_buffer(5, sammeln_.get())});
  flamme_gruppe_ = make_bind_group(d, "jet", flamme_layout.get(), {bind_buffer(0, feuerwerk_.get())});
  fackeln_puffer_ = device.create_buffer("fackeln", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Fackeln));
  const gpu::BindGroupLayout fackel_layout =
      make_bind_group_layout(d, "fackeln", {buffer_entry(6, SICHTBAR_VF, WGPUBufferBindingType_Uniform)});
  fackel_gruppe_ = make_bind_group(d, "jet", fackel_layout.get(), {bind_buffer(6, fackeln_puffer_.get())});

  const SzenenPipelineKontext kontext{d, buehne.welt_layout.get(), buehne.leer_layout.get(), modul.get()};
  volumen_ = create_gpu_object(kontext, "volumen", volumen_layout.get());
  funken_ = create_gpu_object(kontext, "funken", funken_layout.get());

  // Drawn where it is nearer than the scene (reversed depth), without writing the depth.
  const WGPUDepthStencilState getestet = depth_test(TIEFE_FORMAT, WGPUCompareFunction_Greater, false);
  // The composite and the spark image have no depth state and cover the whole picture.
  zusammen_ = create_render_object(kontext, "zusammen", zusammen_layout.get(), "vs_voll", "fs_zusammen",
                                   blended(DURCHLASS), std::nullopt);
  funken_bild_ = create_render_object(kontext, "funken bild", funken_bild_layout.get(), "vs_funken_bild",
                                      "fs_funken_bild", blended(ADDITIV), std::nullopt);
  flamme_ = create_render_object(kontext, "flamme", flamme_layout.get(), "vs_flamme", "fs_flamme", blended(ADDITIV),
                                 getestet);
  // The flare smoke uses the plain colour target instead of either blend constant, but it is depth
  // tested like the flames.
  fackel_rauch_ = create_render_object(kontext, "fackel rauch", fackel_layout.get(), "vs_fackel_rauch",
                                       "fs_fackel_rauch", colour_target(FARBE_FORMAT, true), getestet);
  fackel_kopf_ = create_render_object(kontext, "fackel kopf", fackel_layout.get(), "vs_fackel_kopf", "fs_fackel_kopf",
                                      blended(ADDITIV), getestet);

  // Both the current and the previous pose are the identity until record_frame overwrites the pose
  // buffer, which it does each frame.
  const Lage still{IDENTITAET, IDENTITAET};
  netz_ = build_scene_mesh(device, buehne.lagen_layout.get(), "jet", build_jet_mesh(), std::span(&still, 1));
  fackeln_ = launch_flares();
}

// Ceiling division by 64, then rows of at most 65,535 groups. For example, 600,000 sparks make
// 9,375 groups, giving {9375, 1}; 5,000,000 make 78,125, giving {65535, 2}, which launches 131,070
// groups. Zero sparks give {0, 0}.
std::array<std::uint32_t, 2> spark_workgroups(std::uint32_t funken) {
  const std::uint32_t gruppen = funken / 64 + (funken % 64 != 0 ? 1 : 0);
  return {std::min(gruppen, ZEILE), gruppen / ZEILE + (gruppen % ZEILE != 0 ? 1 : 0)};
}

namespace {

// The order fixes the pair and scale indices: "rauch" is 0 and "funken" is 1.
constexpr SzenenPass PASSES[] = {
    {"rauch",
     "Rechenwerk: Rauchvolumen aus gerechnetem Rauschen, ohne Texturen (Zwilling gpu_fp32_fma)",
     "Schritte im Volumen",
     {"scene_jet_compute", "gpu_fp32_fma"}},
    {"funken",
     "Atomics: Funken, die sich in ein Bild aufaddieren (Zwilling gpu_atomic_add)",
     "Zahl der Funken",
     {"scene_jet_atomics", "gpu_atomic_add"}}};

}  // namespace

const SzenenInfo Jet::INFO = {.name = "jet",
                              .titel = "Jet mit Feuerwerk",
                              .banner = "FLYOVER",
                              .untertitel = "Compute and atomics · 600,000 sparks, smoke",
                              .kurztitel = "Flyover · compute and atomics",
                              .passes = PASSES,
                              .nummer = 7,
                              .dauer = 8.4f,
                              .englisch = "jet"};

const SzenenInfo& Jet::szenen_info() const { return INFO; }

std::string Jet::describe() const {
  return "rauch: " + std::to_string(schritte_) + " Schritte je Strahl; funken: " + std::to_string(funken_zahl_) +
         " Funken mit je " + std::to_string(SPURPROBEN) + " Spurproben";
}

void Jet::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  // The poses at t and at t - VORIGES_BILD, written together as one Lage into the mesh's pose
  // buffer.
  const Lage lage{jet_pose(t).modell, jet_pose(t - VORIGES_BILD).modell};
  w.wgpuQueueWriteBuffer(b.queue, netz_.lagen_puffer.get(), 0, &lage, sizeof(lage));
  fill_world_uniform(b, jet_frame(t, fackeln_));
  const Feuerwerk fw = make_fireworks(t, schritte_, funken_zahl_);
  w.wgpuQueueWriteBuffer(b.queue, feuerwerk_.get(), 0, &fw, sizeof(fw));
  const Fackeln fk = make_flares_uniform(t, fackeln_);
  w.wgpuQueueWriteBuffer(b.queue, fackeln_puffer_.get(), 0, &fk, sizeof(fk));

  // The jet mesh is the only main part, and wagen is off.
  const GeraetTeil* haupt[] = {&netz_};
  BuehnenBild bild;
  bild.wagen = false;
  bild.haupt_teile = haupt;
  // The stage frame is encoded first, so the picture and the depth exist before the smoke compute
  // reads the depth.
  encode_stage_frame(ziel, MESSUNGEN, bild);

  // Rounded up to 8 x 8 tiles: 1280 x 720 gives 160 x 90 groups.
  run_compute(ziel, "rauch", 0, volumen_, volumen_gruppe_, (VOLUMEN_BREITE + 7) / 8, (VOLUMEN_HOEHE + 7) / 8);
  // The composite also clears the spark buffer, so it has to come before the spark compute.
  record_composite_flares_and_flames(ziel);
  const auto [x, y] = spark_workgroups(funken_zahl_);
  run_compute(ziel, "funken", 1, funken_, funken_gruppe_, x, y);
  // The spark image is drawn only after the spark compute has filled the buffer.
  record_spark_image(ziel);
  encode_final_pass(ziel, MESSUNGEN);
}

// The smoke over the picture, then the flares and the flames tested against the scene's depth;
// last the spark picture is cleared for this frame's sparks.
void Jet::record_composite_flares_and_flames(const Bildziel& ziel) const {
  const Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  gpu::CommandEncoder encoder = begin_encoder(b, "zusammen");
  draw_over_picture(b, encoder.get(), "zusammen", zusammen_, zusammen_gruppe_);
  // One loaded depth attachment serves both of the passes that follow.
  const WGPURenderPassDepthStencilAttachment tiefe = loaded_depth(b);
  {
    gpu::RenderPass pass = begin_picture_pass(b, encoder.get(), "fackeln", &tiefe);
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), fackel_rauch_.get());
    set_groups(pass.get(), b, fackel_gruppe_);
    // The flare smoke is FACKELN x FACKEL_RAUCHQUADS instances of a six-vertex quad; the heads
    // below reuse the bind groups set here.
    w.wgpuRenderPassEncoderDraw(pass.get(), 6, FACKELN * static_cast<std::uint32_t>(FACKEL_RAUCHQUADS), 0, 0);
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), fackel_kopf_.get());
    w.wgpuRenderPassEncoderDraw(pass.get(), 6, FACKELN, 0, 0);
    w.wgpuRenderPassEncoderEnd(pass.get());
  }
  {
    gpu::RenderPass pass = begin_picture_pass(b, encoder.get(), "flamme", &tiefe);
    w.wgpuRenderPassEncoderSetPipeline(pass.get(), flamme_.get());
    set_groups(pass.get(), b, flamme_gruppe_);
    w.wgpuRenderPassEncoderDraw(pass.get(), 6, 2 * FLAMMEN_STUECKE, 0, 0);
    w.wgpuRenderPassEncoderEnd(pass.get());
  }
  // Zeroes all SAMMEL_BYTES after this encoder's draws, before this frame's spark compute adds
  // into the buffer.
  w.wgpuCommandEncoderClearBuffer(encoder.get(), sammeln_.get(), 0, SAMMEL_BYTES);
  ziel.geraet.device->submit(gpu::finish(encoder));
}

// Reads the summed sparks and adds them over the picture without a depth test.
void Jet::record_spark_image(const Bildziel& ziel) const {
  gpu::CommandEncoder encoder = begin_encoder(ziel.buehne, "funken bild");
  draw_over_picture(ziel.buehne, encoder.get(), "funken bild", funken_bild_, funken_bild_gruppe_);
  ziel.geraet.device->submit(gpu::finish(encoder));
}

}  // namespace quorvalen
