#include "szenen/welt/welt.h"

#include "szenen/felge/felge.h"
#include "szenen/strecke/mittellinie.h"
#include "szenen/wagen/korrekturen.h"
#include "szenen/wagen/wagen_datei.h"

namespace quorvalen {

Ergebnis<WorldAssets> build_world_assets() {
  WorldAssets welt;
  QV_WERT(welt.car, read_car_model());
  for (std::uint32_t p = wagen_teil::RAD_VORN_RECHTS; p <= wagen_teil::RAD_HINTEN_LINKS; ++p) {
    true_tyre_tread(welt.car.teile[p].erste_ecke, welt.car.teile[p].ecken, welt.car.materialien, welt.car.ecken);
  }
  QV_VERSUCHE(build_rims(welt.car.teile, welt.car.materialien, welt.car.ecken, welt.car.indizes));
  adjust_car_materials(welt.car.teile, welt.car.materialien, welt.car.ecken);
  welt.car_file_bytes = embedded_car_file().size();
  welt.car_body_bytes = CAR_BODY_BYTES;

  welt.track = build_track_centre_line();
  append_last_corner_kerb(welt.track);
  welt.track.finish_x = 0;
  welt.suspension = std::make_shared<const SuspensionTable>();
  return welt;
}

}  // namespace quorvalen
