// The chicane scene: the car turns into the chicane, climbs the sausage kerb in slow motion and
// rocks on its suspension, filmed from a fixed point beside the track whose zoom follows it;
// tyre smoke rises where the rear wheels slide and where a wheel lands again. Its measured
// pass "nachbearbeitung" runs the post-processing chain several times a frame: memory bandwidth.
#pragma once

#include <cstdint>

#include "szenen/effekte/nachbearbeitung.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/schikane/schikane_ablauf.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct WorldAssets;

class Schikane : public Szene {
 public:
  Schikane(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  std::string describe() const override;

  const SchikaneAblauf& ablauf() const { return ablauf_; }
  std::uint32_t rounds() const { return runden_; }
  std::uint32_t clouds() const { return qualm_.anzahl; }

 private:
  Nachbearbeitung kette_;
  SchikaneAblauf ablauf_;
  QualmSatz qualm_;
  std::uint32_t runden_;
};

}  // namespace quorvalen
