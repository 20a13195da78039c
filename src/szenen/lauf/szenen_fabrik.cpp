/*
 * Turns a scene name into a freshly built scene by comparing it with a fixed set of names in
 * order. The first match is constructed on the borrowed device, stage and world assets, and the
 * caller owns the result.
 */
#include "szenen/lauf/szenen_fabrik.h"

#include "szenen/boxenstopp/boxenstopp.h"
#include "szenen/burnout/burnout.h"
#include "szenen/jet/jet.h"
#include "szenen/kiesbett/kiesbett.h"
#include "szenen/schikane/schikane.h"
#include "szenen/sieger/sieger.h"
#include "szenen/ziel/ziel.h"

namespace quorvalen {

std::unique_ptr<Szene> build_scene(std::string_view name, const SzenenGeraet& geraet, Buehne& buehne,
                                   const WorldAssets& assets, const Einstellung& einstellung) {
  // Jet is the only scene built without the world assets.
  if (name == "jet") return std::make_unique<Jet>(geraet, buehne, einstellung);
  if (name == "burnout") return std::make_unique<Burnout>(geraet, buehne, assets, einstellung);
  if (name == "schikane") return std::make_unique<Schikane>(geraet, buehne, assets, einstellung);
  if (name == "ziel") return std::make_unique<Ziel>(geraet, buehne, assets, einstellung);
  if (name == "kiesbett") return std::make_unique<Kiesbett>(geraet, buehne, assets, einstellung);
  if (name == "sieger") return std::make_unique<Sieger>(geraet, buehne, assets, einstellung);
  // Any name not matched above falls through to the pit stop, so this never returns null. That
  // includes an empty name and a name that differs only in case.
  return std::make_unique<Boxenstopp>(geraet, buehne, assets, einstellung);
}

}  // namespace quorvalen
