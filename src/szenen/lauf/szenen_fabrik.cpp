#include "szenen/lauf/szenen_fabrik.h"

namespace quorvalen {

std::unique_ptr<Szene> build_scene(std::string_view, const SzenenGeraet&, Buehne&, const WorldAssets&,
                                   const Einstellung&) {
  // The seven scenes enter here as they are built.
  return nullptr;
}

}  // namespace quorvalen
