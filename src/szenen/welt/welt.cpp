/*
 * Builds the shared world once: reads the embedded car model and finishes its wheels and
 * materials, lays out the track with its gravel trap and kerbs, then builds the chicane path and
 * simulates the drive into a suspension table held behind a shared const pointer. Only the chicane
 * build and simulation are timed.
 */
#include "szenen/welt/welt.h"

#include <chrono>

#include "szenen/felge/felge.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/strecke/mittellinie.h"
#include "szenen/wagen/korrekturen.h"
#include "szenen/wagen/wagen_datei.h"
#include "szenen/welt/kiesbett_lage.h"

namespace quorvalen {

namespace {

Status finish_car(WagenModell& car) {
  for (std::uint32_t p = wagen_teil::RAD_VORN_RECHTS; p <= wagen_teil::RAD_HINTEN_LINKS; ++p) {
    true_tyre_tread(car.teile[p].erste_ecke, car.teile[p].ecken, car.materialien, car.ecken);
  }
  QV_VERSUCHE(build_rims(car.teile, car.materialien, car.ecken, car.indizes));
  adjust_car_materials(car.teile, car.materialien, car.ecken);
  return {};
}

void lay_out_track(TrackLayout& track) {
  track = build_track_centre_line();
  place_gravel_trap(track);
  // The trap must be placed before the slide is built from it, and the slide must exist before
  // sizing; the lambda holds it by reference and is used only inside that call.
  const SlidePath slide = build_slide_path(trap_record(track), track_locator(track));
  size_gravel_trap(track, [&slide](float t) {
    const PathPose pose = car_path_pose(slide, t);
    return SlidePose{pose.position, pose.heading, slide_yaw(slide, t)};
  });
  append_gravel_zone(track);
  append_last_corner_kerb(track);
  track.finish_x = 0;
}

}  // namespace

Ergebnis<WorldAssets> build_world_assets() {
  WorldAssets welt;
  QV_WERT(welt.car, read_car_model());
  QV_VERSUCHE(finish_car(welt.car));
  welt.car_file_bytes = embedded_car_file().size();
  welt.car_body_bytes = CAR_BODY_BYTES;
  lay_out_track(welt.track);

  const auto started = std::chrono::steady_clock::now();
  const ChicaneDrive drive = build_chicane_drive(welt.track);
  SuspensionTable table = simulate_chicane_drive(drive, welt.track, welt.car);
  table.build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  welt.suspension = std::make_shared<const SuspensionTable>(std::move(table));
  return welt;
}

}  // namespace quorvalen
