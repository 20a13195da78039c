/*
 * Drives the finish scene. The constructor sizes the confetti set from the settings and builds the
 * timeline from the car model. record_frame turns one time t into uploads and GPU passes. It first
 * writes the car poses, the world uniform and the confetti values, and only then encodes the
 * stage, the timed confetti pass and the final pass, so all three uploads come before the passes
 * recorded after them.
 */
#include "szenen/ziel/ziel.h"

#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/welt/welt.h"

namespace quorvalen {

// Members are built in declaration order, konfetti_ before ablauf_. The piece count comes from
// scaled_pass_amount with index 0, the same index the confetti pass timestamp uses below.
Ziel::Ziel(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt, const Einstellung& einstellung)
    : konfetti_(build_confetti(geraet, buehne, scaled_pass_amount(einstellung, 0, ZIEL_SCHNIPSEL))),
      ablauf_(welt.car) {}

namespace {

constexpr SzenenPass PASSES[] = {{"konfetti",
                                  "Geometrie: jeder Schnipsel ein eigenes Viereck (kein Laborzwilling)",
                                  "Zahl der Schnipsel",
                                  {"scene_finish_geometry", ""}}};

}  // namespace

const SzenenInfo Ziel::INFO = {.name = "ziel",
                               .titel = "Zieldurchfahrt",
                               .banner = "FINISH LINE",
                               .untertitel = "Geometry · 18 million confetti quads",
                               .kurztitel = "Finish line · geometry",
                               .passes = PASSES,
                               .nummer = 5,
                               .dauer = 7.0f,
                               .englisch = "finish"};

const SzenenInfo& Ziel::szenen_info() const { return INFO; }

std::string Ziel::describe() const { return "konfetti: " + std::to_string(konfetti_.anzahl) + " Schnipsel"; }

void Ziel::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  // The pose at t and the pose one VORIGES_BILD earlier are both taken from the same timeline, so
  // the car frame receives two consistent poses.
  write_car_frame(b, ablauf_.car(t), ablauf_.car(t - VORIGES_BILD), Lichter{{1, 1, 1, 0}, {0, 0.55f, 0, 0}});
  fill_world_uniform(b, ablauf_.frame_settings(t));
  const KonfettiWerte werte = ablauf_.confetti_values(t, konfetti_.anzahl);
  // The struct is copied byte for byte to offset 0 of the confetti value buffer, so its layout
  // must match what that buffer holds.
  wgpu().wgpuQueueWriteBuffer(b.queue, konfetti_.werte.get(), 0, &werte, sizeof(werte));
  encode_stage_frame(ziel, 1, BuehnenBild{});
  encode_confetti_pass(konfetti_, ziel, PassZeitstempel(ziel, 0).get());
  encode_final_pass(ziel, 1);
}

}  // namespace quorvalen
