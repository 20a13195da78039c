/*
 * Builds the GPU buffers, bind groups and textures that the stage and scenes draw from. These are
 * the track mesh with one fixed placement, a scene mesh with its own placements, and the car with
 * reordered indices, materials, part records, light switches and two sRGB textures. The noise and
 * logo textures are built here as well. Each filled buffer is created already holding a span's
 * bytes through filled_buffer. build_stage runs build_track_buffers, build_car_buffers and
 * build_stage_textures on its build threads, passing in the device and layouts.
 */
#include "szenen/buehne/buehne_teile.h"

#include <cstring>
#include <span>

#include "plattform/fatal.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/stage_bilder.h"
#include "szenen/buehne/wagen_indizes.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/wagen/modell.h"
#include "szenen/wagen/textur.h"

namespace quorvalen {
namespace {

// An empty span still creates a zero-size buffer; the memcpy is skipped so a possibly null data()
// is never read.
template <class T>
gpu::Buffer filled_buffer(const gpu::Device& device, std::string_view label, WGPUBufferUsage usage,
                          std::span<const T> inhalt) {
  const std::uint64_t groesse = inhalt.size_bytes();
  return device.create_filled_buffer(label, usage, groesse, [&](std::span<std::uint8_t> ziel) {
    if (groesse > 0) std::memcpy(ziel.data(), inhalt.data(), groesse);
  });
}

// Texture index and role become floats so the whole material fits three Vec4f.
Material gpu_material(const WagenMaterial& m) {
  return Material{{m.farbe[0], m.farbe[1], m.farbe[2], m.farbe[3]},
                  {m.metallisch, m.rauheit, static_cast<float>(m.textur), static_cast<float>(m.rolle)},
                  {m.leuchten.x, m.leuchten.y, m.leuchten.z, 0}};
}

}  // namespace

StreckenTeile build_track_buffers(const gpu::Device& device, const std::function<Netz()>& strecke,
                                  WGPUBindGroupLayout lagen_layout) {
  // The track mesh is built here, on the build thread that calls this function.
  const Netz netz = strecke();
  StreckenTeile teile;
  teile.ecken =
      filled_buffer<Ecke>(device, "strecke ecken", WGPUBufferUsage_Vertex | WGPUBufferUsage_Storage, netz.ecken);
  teile.indizes = filled_buffer<std::uint32_t>(device, "strecke indizes",
                                               WGPUBufferUsage_Index | WGPUBufferUsage_Storage, netz.indizes);
  // modell and vorher are equal, so the track's placement is the same in both frames.
  const Lage still{IDENTITAET, IDENTITAET};  // the track never moves
  teile.lage = filled_buffer<Lage>(device, "strecke lage", WGPUBufferUsage_Storage, std::span(&still, 1));
  teile.lage_gruppe = make_bind_group(device.get(), "strecke lage", lagen_layout, {bind_buffer(0, teile.lage.get())});
  teile.indexzahl = static_cast<std::uint32_t>(netz.indizes.size());
  teile.eckenzahl = static_cast<std::uint32_t>(netz.ecken.size());
  return teile;
}

// Gives one instance per Lage. The placements buffer is CopyDst so they can be rewritten later,
// and ecken_zusatz adds the caller's usages to the vertex buffer.
GeraetTeil build_scene_mesh(const gpu::Device& device, WGPUBindGroupLayout lagen_layout, std::string_view label,
                            const Netz& netz, std::span<const Lage> lagen, WGPUBufferUsage ecken_zusatz) {
  const std::string name(label);
  GeraetTeil teil;
  teil.ecken_puffer = filled_buffer<Ecke>(device, name + " ecken",
                                          WGPUBufferUsage_Vertex | WGPUBufferUsage_CopySrc | ecken_zusatz, netz.ecken);
  teil.index_puffer = filled_buffer<std::uint32_t>(device, name + " indizes", WGPUBufferUsage_Index, netz.indizes);
  teil.lagen_puffer =
      filled_buffer<Lage>(device, name + " lagen", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, lagen);
  teil.bindung = make_bind_group(device.get(), label, lagen_layout, {bind_buffer(0, teil.lagen_puffer.get())});
  teil.indexzahl = static_cast<std::uint32_t>(netz.indizes.size());
  teil.instanzzahl = static_cast<std::uint32_t>(lagen.size());
  return teil;
}

WagenTeile build_car_buffers(const gpu::Device& device, const WagenModell& wagen, WGPUBindGroupLayout wagen_layout) {
  // A failed reordering ends the program with the reordering's own message.
  auto ordnung = reorder_car_indices(wagen);
  if (!ordnung) fatal_error(ordnung.fehler());
  // Index 0 is taken as the paint and index 1 as the wing texture, so both must exist.
  if (wagen.texturen.size() < 2) fatal_error("das Wagenmodell hat keine zwei Texturen");

  WagenTeile teile;
  teile.ecken =
      filled_buffer<WagenEcke>(device, "wagen ecken", WGPUBufferUsage_Vertex | WGPUBufferUsage_Storage, wagen.ecken);
  teile.indizes = filled_buffer<std::uint32_t>(device, "wagen indizes", WGPUBufferUsage_Index | WGPUBufferUsage_Storage,
                                               ordnung->indizes);
  teile.bereiche = ordnung->bereiche;
  teile.glas = ordnung->glas;
  // Thirteen empty Teil slots (nine parts plus four repeated wheels), CopyDst so they can be
  // written later.
  teile.teile = device.create_buffer("wagen teile", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst,
                                     WAGEN_TEIL_PLAETZE * sizeof(Teil));
  std::vector<Material> materialien;
  for (const WagenMaterial& m : wagen.materialien) materialien.push_back(gpu_material(m));
  teile.materialien = filled_buffer<Material>(device, "wagen materialien", WGPUBufferUsage_Storage, materialien);
  // Left unfilled here; CopyDst lets the light switches be written later.
  teile.lichter =
      device.create_buffer("wagen lichter", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Lichter));

  const WagenTextur& lack = wagen.texturen[0];
  const WagenTextur& fluegel = wagen.texturen[1];
  gpu::Texture lack_textur =
      create_srgb_mip_texture(device.get(), device.queue(), lack.breite, lack.hoehe, lack.pixel, 2048, "lack");
  gpu::Texture fluegel_textur = create_srgb_mip_texture(device.get(), device.queue(), fluegel.breite, fluegel.hoehe,
                                                        fluegel.pixel, 1024, "fluegel");
  teile.lack = default_view(lack_textur);
  // The textures and the wing view are kept alive only by the bind group and by teile.lack.
  gpu::TextureView fluegel_sicht = default_view(fluegel_textur);
  teile.gruppe = make_bind_group(
      device.get(), "wagen", wagen_layout,
      {bind_buffer(0, teile.teile.get()), bind_buffer(1, teile.materialien.get()), bind_buffer(2, teile.lichter.get()),
       bind_view(3, teile.lack.get()), bind_view(4, fluegel_sicht.get())});
  // Wheel radii come from model parts 1 to 4, so the model needs at least five parts.
  for (std::size_t k = 0; k < 4; ++k) teile.radradien[k] = wheel_radius(wagen.teile[1 + k]);
  // One vertex range per model part, in the model's order.
  for (const WagenTeil& teil : wagen.teile) teile.ecken_bereiche.push_back({teil.erste_ecke, teil.ecken});
  return teile;
}

StageTexturen build_stage_textures(const gpu::Device& device, const WagenModell& wagen) {
  StageTexturen texturen;
  const auto rauschen = make_noise_picture();
  texturen.rauschen =
      make_texture(device.get(), "rauschen", RAUSCHEN_SEITE, RAUSCHEN_SEITE, WGPUTextureFormat_RGBA8Unorm,
                   WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding);
  // Rows are RAUSCHEN_SEITE texels of 4 bytes each.
  write_texture_level(device.queue(), texturen.rauschen.get(), 0, RAUSCHEN_SEITE, RAUSCHEN_SEITE, RAUSCHEN_SEITE * 4,
                      rauschen.data(), rauschen.size());
  const WagenTextur* fluegel_bild = wagen.texturen.size() >= 2 ? &wagen.texturen[1] : nullptr;
  // The wing picture must be non-empty and hold exactly width x height x 4 bytes; e.g. 1024 x 512
  // needs 2,097,152 bytes.
  if (fluegel_bild == nullptr || fluegel_bild->breite == 0 || fluegel_bild->hoehe == 0 ||
      fluegel_bild->pixel.size() != std::size_t{fluegel_bild->breite} * fluegel_bild->hoehe * 4) {
    fatal_error("das Wagenmodell hat kein Fluegelbild fuer das Logo");
  }
  const WagenTextur& fluegel = *fluegel_bild;
  const auto logo = cut_logo(fluegel.breite, fluegel.hoehe, fluegel.pixel);
  texturen.logo =
      create_srgb_mip_texture(device.get(), device.queue(), LOGO_BREITE, LOGO_HOEHE, logo, LOGO_BREITE, "logo");
  return texturen;
}

}  // namespace quorvalen
