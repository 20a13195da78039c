/*
 * Builds a draw-ordered copy of the car's index list. Each part's triangles are copied in part
 * order, and each part's range is recorded with its base vertex. Triangles of part 0 whose
 * material has the headlight-glass role are collected apart and appended after all parts as one
 * glass range. A part count outside 5 to 9, or indices, vertices or materials pointing outside the
 * model, give an error instead of a partial result.
 */
#include "szenen/buehne/wagen_indizes.h"

#include <string>

#include "szenen/wagen/modell.h"

namespace quorvalen {

Ergebnis<WagenIndexOrdnung> reorder_car_indices(const WagenModell& wagen) {
  if (wagen.teile.size() < 5 || wagen.teile.size() > 9) {
    return fehler("das Wagenmodell hat " + std::to_string(wagen.teile.size()) + " Teile statt 5 bis 9");
  }
  WagenIndexOrdnung ordnung;
  std::vector<std::uint32_t> glas;
  for (std::size_t k = 0; k < wagen.teile.size(); ++k) {
    const WagenTeil& teil = wagen.teile[k];
    const std::string name = "Wagenteil " + std::to_string(k);
    // The sum is done in 64 bits, so a large first index cannot wrap past this check.
    if (std::uint64_t{teil.erster_index} + teil.indizes > wagen.indizes.size()) {
      return fehler(name + ": die Indizes liegen ausserhalb des Modells");
    }
    TeilBereich& bereich = ordnung.bereiche[k];
    bereich.erster_index = static_cast<std::uint32_t>(ordnung.indizes.size());
    bereich.basis_ecke = static_cast<std::int32_t>(teil.erste_ecke);
    // A trailing partial triangle is dropped: 7 indices give two triangles.
    for (std::uint32_t d = 0; d + 3 <= teil.indizes; d += 3) {
      const std::uint32_t* dreieck = &wagen.indizes[teil.erster_index + d];
      const std::uint64_t erste = std::uint64_t{teil.erste_ecke} + dreieck[0];
      // Only the first vertex of a triangle is checked against the vertex count.
      if (erste >= wagen.ecken.size()) return fehler(name + ": ein Dreieck zeigt hinter die letzte Ecke");
      bool ist_glas = false;
      if (k == 0) {
        const std::uint32_t material = wagen.ecken[erste].material;
        if (material >= wagen.materialien.size()) return fehler(name + ": eine Ecke hat ein unbekanntes Material");
        ist_glas = wagen.materialien[material].rolle == rolle::R_SCHEINWERFERGLAS;
      }
      std::vector<std::uint32_t>& ziel = ist_glas ? glas : ordnung.indizes;
      ziel.insert(ziel.end(), dreieck, dreieck + 3);
    }
    // The count excludes the glass triangles moved out, so the body's range shrinks by them.
    bereich.anzahl = static_cast<std::uint32_t>(ordnung.indizes.size()) - bereich.erster_index;
  }
  // The glass range starts where the last part ends and uses the body's base vertex.
  ordnung.glas = {static_cast<std::uint32_t>(ordnung.indizes.size()), static_cast<std::uint32_t>(glas.size()),
                  static_cast<std::int32_t>(wagen.teile[0].erste_ecke)};
  ordnung.indizes.insert(ordnung.indizes.end(), glas.begin(), glas.end());
  return ordnung;
}

}  // namespace quorvalen
