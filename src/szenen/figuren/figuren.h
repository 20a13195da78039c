// The crew figures of one scene: all figures share one vertex buffer that is rewritten every
// frame (the figures stand in world coordinates), one index buffer built once, and one
// placement, so they are drawn as one instance of a scene mesh.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "netz/netz.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/gerippe.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;

struct Figuren {
  std::vector<Ecke> ecken;             // the last frame's vertices, count x ecken_je_figur
  std::vector<std::uint32_t> indizes;  // the template's indices, copy i offset by i x ecken_je_figur
  GeraetTeil teil;                     // "figuren"
  std::uint64_t ecken_je_figur = 0;
  std::uint64_t anzahl = 0;
  // The pose each slot's vertices show, none for a hidden slot; empty until the slots are first
  // filled. A slot whose figure keeps its pose keeps its vertices.
  std::vector<std::optional<Figur>> posen;
  std::vector<Ecke> entwurf;  // one figure's vertices before they go into their slot
};

// Slots [erster, ende) whose vertices a meshing changed.
struct FigurenBereich {
  std::uint64_t erster = 0;
  std::uint64_t ende = 0;
};

// Vertex and index counts of one figure, the same in every pose.
struct FigurGroesse {
  std::uint64_t ecken = 0;
  std::uint64_t indizes = 0;
};
FigurGroesse figure_mesh_size();

Figuren build_crew_figures(const SzenenGeraet& geraet, const Buehne& buehne, std::uint64_t anzahl);

// Meshes the given figures into their slots (figures beyond the slots are ignored, slots
// without a figure hidden far below the ground) and writes the slots that changed in one write.
void update_crew_figures(Figuren& figuren, WGPUQueue queue, std::span<const Figur> liste);

// The vertices of the figure slots without the upload: what update_crew_figures writes. Only a
// slot whose pose differs in any bit from the one it shows is meshed again, so every slot holds
// exactly the vertices meshing its figure gives.
FigurenBereich mesh_crew_figures(Figuren& figuren, std::span<const Figur> liste);

}  // namespace quorvalen
