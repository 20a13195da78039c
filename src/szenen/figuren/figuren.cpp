/*
 * Keeps every crew figure of a scene in one shared vertex buffer and one shared index buffer. A
 * template figure in the default pose gives the per-figure counts. build_crew_figures fills all
 * slots with default vertices, copies the template's indices once per slot with an offset, and
 * uploads both buffers with a single identity placement. Each frame, update_crew_figures has
 * mesh_crew_figures rebuild only the slots whose pose changed and hide the slots without a figure,
 * then writes one contiguous range of slots to the GPU.
 */
#include "szenen/figuren/figuren.h"

#include <algorithm>
#include <cstring>

#include "plattform/webgpu/bau.h"
#include "szenen/buehne/buehne.h"
#include "szenen/figuren/figur_netz.h"
#include "szenen/geraet/szenen_geraet.h"

namespace quorvalen {
namespace {

// Where a slot without a figure puts its vertices.
constexpr Ecke VERSTECKT{{0, -1000, 0}, {}, 0, {}};

// Bit for bit, so that a pose differing only in the sign of a zero is meshed again too.
static_assert(sizeof(Figur) == 16 * sizeof(float), "a pose compared bytewise has no padding");
bool same_pose(const std::optional<Figur>& gezeigt, const Figur* neu) {
  // If either pose is missing, the two match only when both are missing, so a hidden slot that
  // stays hidden is skipped.
  if (!gezeigt || neu == nullptr) return !gezeigt && neu == nullptr;
  // Comparing bytes makes 0 and -0 differ, and makes a NaN equal to the same NaN.
  return std::memcmp(&*gezeigt, neu, sizeof(Figur)) == 0;
}

Netz template_figure() {
  Netz netz;
  build_figure_mesh(netz, Figur{});
  return netz;
}

template <class T>
gpu::Buffer filled(const gpu::Device& device, std::string_view label, WGPUBufferUsage usage,
                   std::span<const T> inhalt) {
  return device.create_filled_buffer(label, usage, inhalt.size_bytes(), [&](std::span<std::uint8_t> ziel) {
    if (!inhalt.empty()) std::memcpy(ziel.data(), inhalt.data(), inhalt.size_bytes());
  });
}

}  // namespace

FigurGroesse figure_mesh_size() {
  // The template is meshed only on the first call; later calls return the stored counts.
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
  // posen stays empty here, so the first meshing overwrites every slot.
  f.ecken.assign(anzahl * f.ecken_je_figur, Ecke{});
  f.indizes.reserve(anzahl * vorlage.indizes.size());
  for (std::uint64_t i = 0; i < anzahl; ++i) {
    for (const std::uint32_t k : vorlage.indizes)
      f.indizes.push_back(k + static_cast<std::uint32_t>(i * f.ecken_je_figur));
  }
  // An identity placement, because the vertices are already in world coordinates.
  const Lage still{IDENTITAET, IDENTITAET};
  f.teil.ecken_puffer = filled<Ecke>(
      device, "figuren", WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc, f.ecken);
  f.teil.index_puffer = filled<std::uint32_t>(device, "figuren", WGPUBufferUsage_Index, f.indizes);
  f.teil.lagen_puffer =
      filled<Lage>(device, "figuren", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, std::span(&still, 1));
  f.teil.bindung =
      make_bind_group(device.get(), "figuren", buehne.lagen_layout.get(), {bind_buffer(0, f.teil.lagen_puffer.get())});
  f.teil.indexzahl = static_cast<std::uint32_t>(f.indizes.size());
  f.teil.instanzzahl = 1;
  return f;
}

FigurenBereich mesh_crew_figures(Figuren& figuren, std::span<const Figur> liste) {
  // Slots are overwritten in place and the draft keeps its capacity, so a frame allocates
  // nothing, and the index buffer built once from the template stays valid for every pose.
  const std::uint64_t n = figuren.ecken_je_figur;
  // posen differs in size from anzahl only before the first meshing, and then every slot is built
  // or hidden regardless of pose.
  const bool zuerst = figuren.posen.size() != figuren.anzahl;
  if (zuerst) figuren.posen.assign(figuren.anzahl, std::nullopt);
  figuren.ecken.resize(figuren.anzahl * n);
  // erster starts at anzahl and ende at 0, so if no slot changes the range is empty, which
  // update_crew_figures checks for.
  FigurenBereich bereich{figuren.anzahl, 0};
  for (std::uint64_t i = 0; i < figuren.anzahl; ++i) {
    const Figur* figur = i < liste.size() ? &liste[i] : nullptr;
    if (!zuerst && same_pose(figuren.posen[i], figur)) continue;
    const auto slot = figuren.ecken.begin() + static_cast<std::ptrdiff_t>(i * n);
    if (figur != nullptr) {
      figuren.entwurf.clear();
      build_figure_vertices(figuren.entwurf, *figur);
      // Only n vertices are copied; this relies on every pose giving the template's vertex count.
      std::copy_n(figuren.entwurf.begin(), n, slot);
      figuren.posen[i] = *figur;
    } else {
      std::fill_n(slot, n, VERSTECKT);
      figuren.posen[i] = std::nullopt;
    }
    bereich.erster = std::min(bereich.erster, i);
    // The range also covers unchanged slots in between: if slots 1 and 4 change, slots 1 to 4 are
    // written.
    bereich.ende = i + 1;
  }
  return bereich;
}

void update_crew_figures(Figuren& figuren, WGPUQueue queue, std::span<const Figur> liste) {
  const FigurenBereich bereich = mesh_crew_figures(figuren, liste);
  if (bereich.ende <= bereich.erster) return;
  const std::uint64_t n = figuren.ecken_je_figur;
  // The offset and size are in bytes, counted from slot erster.
  wgpu().wgpuQueueWriteBuffer(queue, figuren.teil.ecken_puffer.get(), bereich.erster * n * sizeof(Ecke),
                              figuren.ecken.data() + bereich.erster * n,
                              (bereich.ende - bereich.erster) * n * sizeof(Ecke));
}

}  // namespace quorvalen
