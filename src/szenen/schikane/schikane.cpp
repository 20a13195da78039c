/*
 * Builds the chicane scene from the shared world: the post-processing chain, the drive playback,
 * the tyre-smoke clouds and the scaled number of chain rounds. Each frame then takes the car,
 * camera and smoke clock from the playback, writes them to the stage and encodes the stage, the
 * smoke, the chain rounds and the final pass.
 */
#include "szenen/schikane/schikane.h"

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/welt/welt.h"

namespace quorvalen {
namespace {

constexpr float QUALM_ZUG = 2.2f;  // drag of the smoke, 1/s
constexpr Vec3 WIND{0.6f, 0, 0.3f};

}  // namespace

// The smoke clouds read ablauf_.wheel_pivots(), so ablauf_ must stay declared before qualm_;
// members are initialised in declaration order.
Schikane::Schikane(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt,
                   const Einstellung& einstellung)
    : kette_(build_post_chain(geraet, buehne)),
      ablauf_(welt.suspension, welt.car, welt.track),
      qualm_(build_tyre_smoke(geraet, buehne,
                              chicane_smoke_clouds(*welt.suspension, ablauf_.wheel_pivots(), SCHIKANE_WOELKCHEN))),
      runden_(scaled_pass_amount(einstellung, 0, SCHIKANE_RUNDEN)) {}

namespace {

// The scene's only measured pass, with its run-record key and twin.
constexpr SzenenPass PASSES[] = {
    {"nachbearbeitung",
     "Speicherbandbreite: viermal eine Kette aus zwanzig Durchlaeufen ueber Zwischenbilder in voller Aufloesung "
     "(Zwilling gpu_mem_linear)",
     "Durchlaeufe der Kette",
     {"scene_chicane_bandwidth", "gpu_mem_linear"}}};

}  // namespace

const SzenenInfo Schikane::INFO = {.name = "schikane",
                                   .titel = "Schikane",
                                   .banner = "CHICANE",
                                   .untertitel = "Memory bandwidth · 80 post-processing passes",
                                   .kurztitel = "Chicane · memory bandwidth",
                                   .passes = PASSES,
                                   .nummer = 4,
                                   .dauer = 6.8f,
                                   .englisch = "chicane"};

const SzenenInfo& Schikane::szenen_info() const { return INFO; }

// The product is formed in 64 bits so that a large round count cannot wrap the reported total.
std::string Schikane::describe() const {
  return "nachbearbeitung: " + std::to_string(std::uint64_t{runden_} * KETTEN_GLIEDER) + " Durchlaeufe (" +
         std::to_string(runden_) + " x " + std::to_string(KETTEN_GLIEDER) +
         "); qualm: " + std::to_string(qualm_.anzahl) + " Woelkchen";
}

// The car is written with both its current and its previous pose. Smoke is encoded after the stage
// and before the chain rounds, and the final pass comes last.
void Schikane::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  const SchikaneBild bild = ablauf_.frame(t);
  write_car_frame(b, bild.wagen, bild.wagen_vorher, Lichter{{1, 1, 1, bild.wagen.lichter[3]}, {0, 0.55f, 0, 0}});
  fill_world_uniform(b, bild.aufnahme);
  write_post_chain_values(kette_, b.queue, bild.fokus_abstand, t);
  encode_stage_frame(ziel, 1, BuehnenBild{});
  draw_tyre_smoke(qualm_, ziel.geraet, b, bild.rauch_zeit, QUALM_ZUG, WIND);
  encode_post_chain(kette_, ziel, runden_);
  encode_final_pass(ziel, 1);
}

}  // namespace quorvalen
