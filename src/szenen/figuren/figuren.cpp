#include "szenen/figuren/figuren.h"

#include <cstring>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/figuren/figur_netz.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {
namespace {

// Where a slot without a figure puts its vertices.
constexpr Ecke VERSTECKT{{0, -1000, 0}, {}, 0, {}};

Netz template_figure() {
  Netz netz;
  build_figure_mesh(netz, Figur{});
  return netz;
}

template <class T>
gpu::Buffer filled(const gpu::Device& device, std::string_view label, WGPUBufferUsage usage, std::span<const T> inhalt) {
  return device.create_filled_buffer(label, usage, inhalt.size_bytes(), [&](std::span<std::uint8_t> ziel) {
    if (!inhalt.empty()) std::memcpy(ziel.data(), inhalt.data(), inhalt.size_bytes());
  });
}

}  // namespace

FigurGroesse figure_mesh_size() {
  static const FigurGroesse groesse = [] {
    const Netz netz = template_figure();
    return FigurGroesse{netz.ecken.size(), netz.indizes.size()};
  }();
  return groesse;
}

Figuren build_crew_figures(const SzenenGeraet& geraet, const Buehne& buehne, std::uint64_t anzahl) {
  const gpu::Device& device = *geraet.device;
  const Netz vorlage = template_figure();
  Figuren f;
  f.anzahl = anzahl;
  f.ecken_je_figur = vorlage.ecken.size();
  f.ecken.assign(anzahl * f.ecken_je_figur, Ecke{});
  f.indizes.reserve(anzahl * vorlage.indizes.size());
  for (std::uint64_t i = 0; i < anzahl; ++i) {
    for (const std::uint32_t k : vorlage.indizes) f.indizes.push_back(k + static_cast<std::uint32_t>(i * f.ecken_je_figur));
  }
  const Lage still{IDENTITAET, IDENTITAET};
  f.teil.ecken_puffer = filled<Ecke>(device, "figuren",
                                     WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc, f.ecken);
  f.teil.index_puffer = filled<std::uint32_t>(device, "figuren", WGPUBufferUsage_Index, f.indizes);
  f.teil.lagen_puffer = filled<Lage>(device, "figuren", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst,
                                     std::span(&still, 1));
  f.teil.bindung = make_bind_group(device.get(), "figuren", buehne.lagen_layout.get(),
                                   {bind_buffer(0, f.teil.lagen_puffer.get())});
  f.teil.indexzahl = static_cast<std::uint32_t>(f.indizes.size());
  f.teil.instanzzahl = 1;
  return f;
}

void mesh_crew_figures(Figuren& figuren, std::span<const Figur> liste) {
  // Refilled in place: the vector keeps its capacity, so a frame allocates nothing, and the
  // index buffer built once from the template stays valid for every pose.
  figuren.ecken.clear();
  for (std::uint64_t i = 0; i < figuren.anzahl; ++i) {
    if (i < liste.size()) build_figure_vertices(figuren.ecken, liste[i]);
    else figuren.ecken.insert(figuren.ecken.end(), figuren.ecken_je_figur, VERSTECKT);
  }
}

void update_crew_figures(Figuren& figuren, WGPUQueue queue, std::span<const Figur> liste) {
  mesh_crew_figures(figuren, liste);
  if (figuren.ecken.empty()) return;
  wgpu().wgpuQueueWriteBuffer(queue, figuren.teil.ecken_puffer.get(), 0, figuren.ecken.data(),
                              figuren.ecken.size() * sizeof(Ecke));
}

}  // namespace quorvalen
