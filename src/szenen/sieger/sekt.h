// The champagne on the picture: the droplets of the shown fluid state are splatted as spheres,
// their nearest depth is smoothed into a liquid surface and shaded over the stage's picture.
// Nothing of it is measured; the droplets are packed 8 bytes each by the fluid's packer.
#pragma once

#include <cstdint>
#include <span>

#include "netz/vec3.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;

// The uniform "sekt", written once at the build.
struct SektWerte {
  Vec4f wuerfel;   // smallest corner of the packing cube, its edge (m)
  Vec4f teilchen;  // sphere radius (m), thickness per sphere, focal length (px), tan of half the field
  Vec4f farbe;     // absorption per metre of thickness, refraction in px per metre of thickness
  Vec4f glatt;     // smoothing radius (m), depth threshold (m), highest density, smallest radius (px)
};
static_assert(sizeof(SektWerte) == 64);

SektWerte champagne_values(Vec3 podium);

struct Sekt {
  gpu::Buffer werte;                   // "sekt"
  gpu::Buffer tropfen;                 // "tropfen": the packed droplets of the shown state
  std::uint64_t platz = 0;             // droplets "tropfen" holds
  gpu::Buffer richtung_x, richtung_y;  // "glatt richtung"
  gpu::Texture tiefe, dicke, glatt_a, glatt_b, hinter;
  gpu::TextureView tiefe_sicht, dicke_sicht, glatt_a_sicht, glatt_b_sicht;
  gpu::Sampler abtaster;
  gpu::BindGroup teilchen_gruppe, erst_gruppe, dann_a_gruppe, dann_b_gruppe, zusammen_gruppe;
  gpu::RenderPipeline tiefe_pipeline, dicke_pipeline, erst_pipeline, dann_pipeline, zusammen_pipeline;
};

// Room for `tropfen` droplets (at least one).
Sekt build_champagne(const SzenenGeraet& geraet, const Buehne& buehne, Vec3 podium, std::uint64_t tropfen);

// Writes a fluid state's packed droplets into "tropfen"; droplets beyond its room are left out.
// The count that will be drawn.
std::uint32_t upload_droplets(const Sekt& sekt, WGPUQueue queue, std::span<const std::uint64_t> gepackt);

// The encoder "sekt" with its seven passes over the stage's picture, submitted; nothing when
// there is no droplet to draw.
void encode_champagne(const Sekt& sekt, const Bildziel& ziel, std::uint32_t tropfen);

}  // namespace quorvalen
