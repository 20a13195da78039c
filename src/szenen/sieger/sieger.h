// The winner scene: the three winners on the podium balcony at dusk pop the corks and spray
// champagne, two confetti cannons fire, the car stands parked below. It measures the processor:
// the champagne is a particle fluid that a physics thread of the scene computes live ahead of
// the picture; its rate is the measured value, everything on the graphics card is decoration.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/effekte/konfetti.h"
#include "szenen/figuren/figuren.h"
#include "szenen/physik/physik_faden.h"
#include "szenen/physik/physik_lauf.h"
#include "szenen/sieger/sekt.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct WorldAssets;

// Droplets of the fluid for a share of the full 800,000: at least 1,000.
std::uint64_t podium_droplet_count(float last);

// "teilchen={} radius_m={} arbeitsmenge_mb={}" for n droplets.
std::string podium_description(std::uint64_t tropfen);

class Sieger : public PhysikSzene {
 public:
  Sieger(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung);

  ~Sieger() override;
  Sieger(const Sieger&) = delete;
  Sieger& operator=(const Sieger&) = delete;

  // This scene's row of the catalogue.
  static const SzenenInfo INFO;

  const SzenenInfo& szenen_info() const override;
  void record_frame(const Bildziel& ziel, float t) override;
  float physics_time_ready() override;
  void advance_physics_to(float t) override;
  std::optional<float> physics_rate() override;
  std::string describe() const override;

  // The hold switch: while nonzero the physics thread computes nothing.
  void set_physics_flag(std::uint8_t flag);

  // What the last frame showed: the tick of its fluid state, how many droplets it drew, and the
  // animation time (held at the shown tick while the physics lags).
  std::optional<std::uint64_t> shown_tick() const { return hochgeladen_; }
  std::uint32_t droplets_drawn() const { return zu_zeichnen_; }
  float animation_time() const { return animation_; }
  // Buffer writes of "tropfen" so far.
  std::uint64_t states_uploaded() const override { return uploads_; }
  const Sekt& champagne() const { return sekt_; }

 private:
  void take_fluid_state(WGPUQueue queue);
  float held_time(float t);
  void write_bottles_and_corks(WGPUQueue queue, float u);

  Vec3 podium_;
  std::uint64_t tropfen_zahl_;
  std::string beschreibung_;
  std::optional<PhysikLauf<std::uint64_t>> physik_;
  std::optional<FluessigBild> aktuell_;
  std::optional<FluessigBild> gehalten_;
  std::optional<std::uint64_t> hochgeladen_;
  std::uint32_t zu_zeichnen_ = 0;
  std::uint64_t uploads_ = 0;
  float animation_ = 0;

  Figuren sieger_;
  GeraetTeil flaschen_;
  GeraetTeil korken_;
  KonfettiSatz konfetti_;
  Sekt sekt_;
  WagenZustand wagen_;
};

}  // namespace quorvalen
