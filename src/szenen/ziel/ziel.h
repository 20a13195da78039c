// The finish scene: the car drives down the home straight through a carpet of confetti; its
// wake lifts the pieces, whirls them round its path and lets them settle again. Its measured
// pass "konfetti" draws millions of tiny quads, each piece its own: geometry throughput.
#pragma once

#include "szenen/effekte/konfetti.h"
#include "szenen/szene.h"
#include "szenen/ziel/ziel_ablauf.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct WorldAssets;

class Ziel : public Szene {
 public:
  Ziel(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  std::string describe() const override;

  const ZielAblauf& ablauf() const { return ablauf_; }
  std::uint32_t pieces() const { return konfetti_.anzahl; }

 private:
  KonfettiSatz konfetti_;
  ZielAblauf ablauf_;
};

}  // namespace quorvalen
