/*
 * Reads the wheel facts out of the car model and writes each frame's car data to the queue. The
 * part records of the current state get the earlier state's placements and spin angles folded in,
 * and the light block is written after them. PassZeitstempel fills timestamp writes for one query
 * pair, and only when the frame target has a timestamp set.
 */
#include "szenen/buehne/szenen_bild.h"

#include "plattform/fatal.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {
namespace {

const WagenTeil& wheel_part(const WagenModell& wagen, std::size_t rad) {
  // Parts 1 to 4 are the wheels, so at least five parts are needed. A smaller model ends the
  // program here rather than returning an error.
  if (wagen.teile.size() < 1 + RAEDER) {
    fatal_error("das Wagenmodell hat " + std::to_string(wagen.teile.size()) +
                " Teile, die Szenen brauchen die vier Raeder");
  }
  return wagen.teile[1 + rad];
}

}  // namespace

std::array<Vec3, RAEDER> wheel_pivots(const WagenModell& wagen) {
  std::array<Vec3, RAEDER> drehpunkte;
  for (std::size_t k = 0; k < RAEDER; ++k) drehpunkte[k] = wheel_part(wagen, k).drehpunkt;
  return drehpunkte;
}

std::array<float, RAEDER> wheel_radii(const WagenModell& wagen) {
  std::array<float, RAEDER> radien{};
  for (std::size_t k = 0; k < RAEDER; ++k) radien[k] = wheel_radius(wheel_part(wagen, k));
  return radien;
}

void write_car_frame(Buehne& buehne, const WagenZustand& jetzt, const WagenZustand& vorher, const Lichter& lichter) {
  std::array<Teil, WAGEN_TEILE> teile = car_part_poses(buehne.wagen.radradien, jetzt);
  const std::array<Teil, WAGEN_TEILE> frueher = car_part_poses(buehne.wagen.radradien, vorher);
  for (std::size_t k = 0; k < WAGEN_TEILE; ++k) {
    // Only the placement and the spin angle come from the earlier state. rad[3] is the previous
    // spin angle, taken from the earlier state's current angle in rad[0].
    teile[k].vorher = frueher[k].modell;
    teile[k].rad[3] = frueher[k].rad[0];
  }
  const auto& w = wgpu();
  w.wgpuQueueWriteBuffer(buehne.queue, buehne.wagen.teile.get(), 0, teile.data(), sizeof(teile));
  // Anything added to the extra wheels before this call is lost.
  buehne.extra_raeder.clear();
  w.wgpuQueueWriteBuffer(buehne.queue, buehne.wagen.lichter.get(), 0, &lichter, sizeof(lichter));
}

PassZeitstempel::PassZeitstempel(const Bildziel& ziel, std::uint32_t paar) {
  // Without a timestamp set, querySet stays null, so get() returns null and the pass runs untimed.
  if (ziel.zeitstempel == nullptr) return;
  schreiben_.querySet = ziel.zeitstempel->slots[ziel.zeitstempel->current].queries.get();
  // Pair n uses queries 2n and 2n+1; for example, pair 0 writes begin to 0 and end to 1.
  schreiben_.beginningOfPassWriteIndex = 2 * paar;
  schreiben_.endOfPassWriteIndex = 2 * paar + 1;
}

}  // namespace quorvalen
