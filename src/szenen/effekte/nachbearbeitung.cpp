/*
 * Runs the post-processing chain as one compute pass of twenty dispatches. build_post_chain
 * creates four intermediate pictures, a result picture, and one pipeline per kernel. It also
 * builds one bind group per pass, wired by the GLIEDER table, each with its own 256-byte slot of
 * the uniform buffer. write_post_chain_values must fill those slots before encode_post_chain
 * dispatches the rounds and copies the result back into the stage's picture.
 */
#include "szenen/effekte/nachbearbeitung.h"

#include <cstring>
#include <string>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {
namespace {

using gpu::view;

constexpr const char* KERNE[KETTEN_KERNE] = {"vorbereiten", "verwischen", "schaerfe", "schaerfe_mischen",
                                             "hell",        "glanz",      "mischen",  "linse"};
enum Kern : std::uint32_t { VORBEREITEN, VERWISCHEN, SCHAERFE, SCHAERFE_MISCHEN, HELL, GLANZ, MISCHEN, LINSE };

// Pictures 0 to 3 are the intermediate pictures, 4 the stage's picture, 5 the result.
constexpr std::uint32_t STAGE = 4, ERGEBNIS = 5;
// WebGPU's default minimum uniform-buffer offset alignment is 256, so each pass's 48-byte
// NachWerte starts on that boundary.
constexpr std::uint32_t WERTE_ABSTAND = 256;  // bytes between the passes' uniforms

struct Glied {
  Kern kern;
  std::uint32_t a, b, aus;
  Vec4f schritt;
};

// Each pass reads pictures a and b and writes aus, and no pass writes a picture it reads. The
// chain runs: stage → 0 → blur 1 → depth of field via 2 and 3 → 0 → bright-pass 1. The glow then
// ping-pongs 1 and 2 six times and ends in 1. Mixing 0 and 1 gives 3, and the lens pass writes 3
// to the result. Picture 4 is never written.
constexpr Glied GLIEDER[KETTEN_GLIEDER] = {
    {VORBEREITEN, STAGE, STAGE, 0, {0, 0, 0, 0}},
    {VERWISCHEN, 0, 0, 1, {0, 0, 0.5f, 0}},
    {SCHAERFE, 1, 1, 2, {1, 0, 0, 0}},
    {SCHAERFE, 2, 1, 3, {0, 1, 0, 0}},
    {SCHAERFE_MISCHEN, 1, 3, 0, {0, 0, 0, 0}},
    {HELL, 0, 0, 1, {0, 0, 0, 1.25f}},
    {GLANZ, 1, 1, 2, {1, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 1, 0, 0}},
    {GLANZ, 1, 1, 2, {2, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 2, 0, 0}},
    {GLANZ, 1, 1, 2, {4, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 4, 0, 0}},
    {GLANZ, 1, 1, 2, {8, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 8, 0, 0}},
    {GLANZ, 1, 1, 2, {16, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 16, 0, 0}},
    {GLANZ, 1, 1, 2, {32, 0, 0, 0}},
    {GLANZ, 2, 2, 1, {0, 32, 0, 0}},
    {MISCHEN, 0, 1, 3, {0, 0, 0, 0}},
    {LINSE, 3, 1, ERGEBNIS, {0, 0, 0, 0}},
};

}  // namespace

Nachbearbeitung build_post_chain(const SzenenGeraet& geraet, const Buehne& buehne) {
  const gpu::Device& device = *geraet.device;
  const WGPUDevice d = device.get();
  Nachbearbeitung kette;
  // Each intermediate picture is a storage output in some passes and a sampled input in others, so
  // it needs both usages.
  const WGPUTextureUsage zwischen = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_StorageBinding;
  std::array<gpu::TextureView, 6> sichten;
  for (std::uint32_t i = 0; i < kette.zwischenbilder.size(); ++i) {
    kette.zwischenbilder[i] =
        make_texture(d, "zwischenbild " + std::to_string(i), FARBE_BREITE, FARBE_HOEHE, FARBE_FORMAT, zwischen);
    sichten[i] = default_view(kette.zwischenbilder[i]);
  }
  kette.ergebnis =
      make_texture(d, "nachbearbeitet", FARBE_BREITE, FARBE_HOEHE, FARBE_FORMAT, zwischen | WGPUTextureUsage_CopySrc);
  sichten[ERGEBNIS] = default_view(kette.ergebnis);

  const gpu::BindGroupLayout layout = make_bind_group_layout(
      d, "nachbearbeitung",
      {buffer_entry(0, WGPUShaderStage_Compute, WGPUBufferBindingType_Uniform),
       texture_entry(1, WGPUShaderStage_Compute, WGPUTextureSampleType_Float),
       texture_entry(2, WGPUShaderStage_Compute, WGPUTextureSampleType_Float),
       texture_entry(3, WGPUShaderStage_Compute, WGPUTextureSampleType_Float),
       texture_entry(4, WGPUShaderStage_Compute, WGPUTextureSampleType_Depth), storage_texture_entry(5, FARBE_FORMAT)});
  const gpu::PipelineLayout pipeline_layout =
      make_pipeline_layout(d, "nachbearbeitung", {buehne.welt_layout.get(), layout.get()});
  const gpu::ShaderModule modul = make_scene_module(device, "nachbearbeitung", "nachbearbeitung");
  for (std::uint32_t k = 0; k < KETTEN_KERNE; ++k) {
    WGPUComputePipelineDescriptor p{};
    p.label = view(KERNE[k]);
    p.layout = pipeline_layout.get();
    p.compute.module = modul.get();
    p.compute.entryPoint = view(KERNE[k]);
    kette.pipelines[k] = gpu::ComputePipeline(wgpu().wgpuDeviceCreateComputePipeline(d, &p));
  }

  kette.werte = device.create_buffer("nachbearbeitung werte", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
                                     KETTEN_GLIEDER * WERTE_ABSTAND);
  // sichten[STAGE] stays empty: number 4 is redirected to the stage's own colour view.
  const auto bild = [&](std::uint32_t nummer) {
    return nummer == STAGE ? buehne.farbe_sicht.get() : sichten[nummer].get();
  };
  for (std::uint32_t k = 0; k < KETTEN_GLIEDER; ++k) {
    const Glied& g = GLIEDER[k];
    // Each pass binds only its own 48-byte window at k × 256 of the shared buffer.
    WGPUBindGroupEntry werte = bind_buffer(0, kette.werte.get());
    werte.offset = k * WERTE_ABSTAND;
    werte.size = sizeof(NachWerte);
    kette.glieder[k].gruppe = make_bind_group(
        d, "nachbearbeitung", layout.get(),
        {werte, bind_view(1, bild(g.a)), bind_view(2, bild(g.b)), bind_view(3, buehne.geschw_sicht.get()),
         bind_view(4, buehne.tiefe_sicht.get()), bind_view(5, bild(g.aus))});
    kette.glieder[k].kern = g.kern;
    kette.glieder[k].schritt = g.schritt;
  }
  return kette;
}

void write_post_chain_values(const Nachbearbeitung& kette, WGPUQueue queue, float fokus_abstand, float t) {
  // The gaps between the 48-byte structs stay zero. One 20 × 256 = 5120-byte write updates every
  // pass.
  std::array<std::uint8_t, KETTEN_GLIEDER * WERTE_ABSTAND> bytes{};
  for (std::uint32_t k = 0; k < KETTEN_GLIEDER; ++k) {
    const NachWerte werte{{fokus_abstand, 1.15f, 11, t}, kette.glieder[k].schritt, {BILD_BREITE, BILD_HOEHE, 0, 0}};
    std::memcpy(bytes.data() + k * WERTE_ABSTAND, &werte, sizeof(werte));
  }
  wgpu().wgpuQueueWriteBuffer(queue, kette.werte.get(), 0, bytes.data(), bytes.size());
}

void encode_post_chain(const Nachbearbeitung& kette, const Bildziel& ziel, std::uint32_t runden) {
  const Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  WGPUCommandEncoderDescriptor e{};
  e.label = view("nachbearbeitung");
  gpu::CommandEncoder encoder(w.wgpuDeviceCreateCommandEncoder(b.device, &e));
  const PassZeitstempel zeitstempel(ziel, 0);
  WGPUComputePassDescriptor d{};
  d.label = view("nachbearbeitung");
  d.timestampWrites = zeitstempel.get();
  gpu::ComputePass pass(w.wgpuCommandEncoderBeginComputePass(encoder.get(), &d));
  // Group 0 is set once; the same pipeline layout is shared by all eight pipelines, so it stays
  // bound across pipeline changes.
  w.wgpuComputePassEncoderSetBindGroup(pass.get(), 0, b.welt_gruppe.get(), 0, nullptr);
  // Because KETTEN_KERNE is not a kernel index, the first pass always sets its pipeline. A round
  // then sets eight pipelines, and the change from LINSE back to VORBEREITEN resets it at each new
  // round.
  std::uint32_t gesetzt = KETTEN_KERNE;  // the six glow pairs share one kernel: set it once
  for (std::uint32_t runde = 0; runde < runden; ++runde) {
    for (const KettenGlied& glied : kette.glieder) {
      if (glied.kern != gesetzt) w.wgpuComputePassEncoderSetPipeline(pass.get(), kette.pipelines[glied.kern].get());
      gesetzt = glied.kern;
      w.wgpuComputePassEncoderSetBindGroup(pass.get(), 1, glied.gruppe.get(), 0, nullptr);
      w.wgpuComputePassEncoderDispatchWorkgroups(pass.get(), FARBE_BREITE / 8, FARBE_HOEHE / 8, 1);
    }
  }
  w.wgpuComputePassEncoderEnd(pass.get());
  pass.reset();
  ziel.geraet.device->submit(gpu::finish(encoder));

  // The copy uses its own encoder, submitted after the compute work. With runden = 0 it copies the
  // result picture unchanged.
  WGPUCommandEncoderDescriptor z{};
  z.label = view("zurueck");
  gpu::CommandEncoder zurueck(w.wgpuDeviceCreateCommandEncoder(b.device, &z));
  copy_picture(zurueck.get(), kette.ergebnis.get(), b.farbe.get());
  ziel.geraet.device->submit(gpu::finish(zurueck));
}

}  // namespace quorvalen
