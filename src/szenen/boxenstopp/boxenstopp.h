// The pit-stop scene: the car brakes into its box, is lifted, changed on all four wheels and
// refuelled by a crew of seven, let down and driven off with spinning rear wheels. Its
// measured pass traces rays through the whole scene; on a card without ray queries the scene
// draws the same animation with shadow-map shadows only, unmeasured.
#pragma once

#include <array>
#include <span>

#include "szenen/boxenstopp/boxenstopp_ablauf.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/figuren/figuren.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct WorldAssets;

inline constexpr std::size_t BOXEN_PUFFS = 1024;  // tyre smoke puffs at most

class Boxenstopp : public Szene {
 public:
  Boxenstopp(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  std::string describe() const override;

  const BoxenstoppAblauf& ablauf() const { return ablauf_; }
  // The crew's vertices as last written.
  const Figuren& crew() const { return figuren_; }

 private:
  // Poses the crew and moves the guns, the lollipop, the nozzle and the hose; true while fuel flows.
  bool place_crew_and_equipment(WGPUQueue queue, float t);

  BoxenstoppAblauf ablauf_;
  Figuren figuren_;
  GeraetTeil geraet_;     // fuel rig, tyre stacks, tool cart
  GeraetTeil schlauch_;   // the fuel hose, rebuilt every frame
  Netz schlauch_netz_;    // its vertices, refilled in place
  GeraetTeil schrauber_;  // four wheel guns
  GeraetTeil stange_;
  GeraetTeil schild_;
  GeraetTeil tankkopf_;
  QualmSatz qualm_;
  float schreibrate_;                         // MB/s flowing through the hose
  std::array<const GeraetTeil*, 7> netze_{};  // in drawing order, the crew first
};

}  // namespace quorvalen
