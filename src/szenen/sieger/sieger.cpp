/*
 * Builds and runs the podium scene. The constructor sizes the fluid from the load share, starts a
 * physics run on the podium fluid state, and builds the figures, the bottle and cork meshes with
 * three placements each, the confetti, the champagne buffers and the parked car. Each frame
 * advances the physics toward t and uploads the newest published droplet state at most once. It
 * then derives an animation time that is held back to the shown tick while the physics lags,
 * writes every per-frame uniform and placement for that time, and encodes the stage, confetti,
 * champagne and final passes in that order. The physics queries only forward to the run's link.
 */
#include "szenen/sieger/sieger.h"

#include <algorithm>
#include <cmath>

#include "netz/netz.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehne_teile.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/physik/vektor.h"
#include "szenen/sieger/choreografie.h"
#include "szenen/sieger/sieger_ablauf.h"
#include "szenen/welt/welt.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Winners on the podium; it sizes the figure set and both placement arrays, while the choreography
// arrays are fixed at 3.
constexpr std::uint64_t SIEGER_ZAHL = 3;
constexpr float TROPFEN_RADIUS_M = 0.012f;

// Five stacked cylinders along +y: the glass, its shoulder and neck, the foil over the cork.
Netz bottle_mesh() {
  struct Stueck {
    float von, bis, radius;
    std::uint32_t segmente, material;
  };
  // The pieces stack without gaps from 0 to 0.3 m, and the segment count drops from 18 to 14 as
  // the radius narrows.
  constexpr Stueck STUECKE[] = {{0, 0.2f, 0.045f, 18, mat::M_FLASCHE},
                                {0.2f, 0.215f, 0.04f, 18, mat::M_FLASCHE},
                                {0.215f, 0.23f, 0.031f, 16, mat::M_FLASCHE},
                                {0.23f, 0.245f, 0.022f, 14, mat::M_FOLIE},
                                {0.245f, 0.3f, 0.0165f, 14, mat::M_FOLIE}};
  Netz netz;
  for (const Stueck& s : STUECKE)
    add_cylinder(netz, {0, s.von, 0}, {0, s.bis, 0}, s.radius, s.segmente, s.material, true);
  return netz;
}

Netz cork_mesh() {
  Netz netz;
  // A narrow plug reaching 0.022 m below the origin, under a wider cap that ends 0.02 m above it.
  add_cylinder(netz, {0, -0.022f, 0}, {0, 0.004f, 0}, 0.0145f, 10, mat::M_HAUT, true);
  add_cylinder(netz, {0, 0.004f, 0}, {0, 0.02f, 0}, 0.0175f, 10, mat::M_HAUT, true);
  return netz;
}

// All three placements start as identity for both the current and the previous matrix;
// write_bottles_and_corks overwrites them every frame.
GeraetTeil three_placed(const SzenenGeraet& geraet, const Buehne& buehne, std::string_view label, const Netz& netz) {
  const std::array<Lage, SIEGER_ZAHL> still{
      {{IDENTITAET, IDENTITAET}, {IDENTITAET, IDENTITAET}, {IDENTITAET, IDENTITAET}}};
  GeraetTeil teil = build_scene_mesh(*geraet.device, buehne.lagen_layout.get(), label, netz, still);
  return teil;
}

FlaschenStand bottle_of(const Gewinner& g) { return {g.flasche, g.achse}; }

}  // namespace

std::uint64_t podium_droplet_count(float last) {
  // Scales the full 800,000 by the load share, rounded, with a floor of 1,000: last = 0.5 gives
  // 400,000, and last = 0.001 gives 800, which is raised to 1,000.
  return std::max<std::uint64_t>(round_to_u64(800000.0 * static_cast<double>(last)), 1000);
}

std::string podium_description(std::uint64_t tropfen) {
  // 96 bytes per droplet plus a fixed 12,582,912 bytes, in decimal megabytes: 800,000 droplets
  // give (76,800,000 + 12,582,912) / 1,000,000 = 89.382912.
  const double mb = (96.0 * static_cast<double>(tropfen) + 12582912.0) / 1000000.0;
  return "teilchen=" + std::to_string(tropfen) + " radius_m=" + shortest_decimal(TROPFEN_RADIUS_M) +
         " arbeitsmenge_mb=" + shortest_decimal(mb);
}

// Members initialise in declaration order, so tropfen_zahl_ is set before beschreibung_ and sekt_
// read it, and podium_ is set before sekt_ and wagen_ read it.
Sieger::Sieger(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt,
               const Einstellung& einstellung)
    : podium_(welt.track.podium_anchor),
      tropfen_zahl_(podium_droplet_count(einstellung.last)),
      beschreibung_(podium_description(tropfen_zahl_)),
      physik_(std::in_place, "sieger-physik", FLUID_SHOWN_FRAMES, FLUID_QUEUE_LIMIT, einstellung.threads,
              podium_fluid_state(welt, einstellung.last), run_fluid_thread),
      sieger_(build_crew_figures(geraet, buehne, SIEGER_ZAHL)),
      flaschen_(three_placed(geraet, buehne, "flaschen", bottle_mesh())),
      korken_(three_placed(geraet, buehne, "korken", cork_mesh())),
      konfetti_(build_confetti(geraet, buehne, SIEGER_SCHNIPSEL)),
      sekt_(build_champagne(geraet, buehne, podium_, tropfen_zahl_)),
      wagen_(parked_car(welt.car, podium_)) {}

// The physics thread ends before the GPU objects go.
Sieger::~Sieger() { physik_.reset(); }

// Its subtitle's 800,000 is the droplet count at a load share of 1.
const SzenenInfo Sieger::INFO = {.name = "sieger",
                                 .titel = "Siegerehrung",
                                 .banner = "PODIUM",
                                 .untertitel = "Cache and memory · 800,000-droplet fluid",
                                 .kurztitel = "Podium · cache and memory",
                                 .nummer = 6,
                                 .dauer = 6.0f,
                                 .physik = 1,
                                 .englisch = "podium",
                                 .physikwert = {"scene_podium_memory", "cpu_mem_bw, cpu_mem_lat"}};

const SzenenInfo& Sieger::szenen_info() const { return INFO; }

std::string Sieger::describe() const { return beschreibung_; }

float Sieger::physics_time_ready() { return quorvalen::physics_time_ready(physik_->link()); }

void Sieger::advance_physics_to(float t) { quorvalen::advance_physics_to(physik_->link(), t); }

std::optional<float> Sieger::physics_rate() { return quorvalen::physics_rate(physik_->link()); }

void Sieger::set_physics_flag(std::uint8_t flag) { physik_->link().hold.store(flag); }

// The newest published state the picture has reached goes to "tropfen", once.
void Sieger::take_fluid_state(WGPUQueue queue) {
  take_published_frames(physik_->link(), aktuell_, gehalten_);
  // It returns when nothing is published yet, or when the newest frame is already in "tropfen", so
  // each state is written once.
  if (!aktuell_ || hochgeladen_ == aktuell_->frame) return;
  // The draw count comes back from the upload and can be lower than the state's droplet count when
  // the buffer has less room.
  zu_zeichnen_ = upload_droplets(sekt_, queue, aktuell_->data);
  hochgeladen_ = aktuell_->frame;
  ++uploads_;
}

// The picture never runs ahead of the physics by more than half a tick.
float Sieger::held_time(float t) {
  if (!hochgeladen_) return t;
  // Ticks run at 60 per second, so tick 30 is 0.5 s.
  const float k = static_cast<float>(*hochgeladen_) / 60.0f;
  // It holds only when t passes the shown tick by more than 1/120 s and the physics is not yet
  // ready for t. For example, shown tick 30, t = 0.51 and ready time 0.505 return 0.5.
  if (t > k + 1.0f / 120.0f && t > physics_time_ready()) return k;
  return t;
}

void Sieger::write_bottles_and_corks(WGPUQueue queue, float u) {
  // The choreography is evaluated at the current time, one frame earlier, and at the pop. The pop
  // pose gives each cork its launch point and axis.
  const std::array<Gewinner, 3> jetzt = podium_choreography(podium_, u);
  const std::array<Gewinner, 3> vorher = podium_choreography(podium_, u - VORIGES_BILD);
  const std::array<Gewinner, 3> knall = podium_choreography(podium_, KORKEN_KNALL);
  std::array<Figur, SIEGER_ZAHL> figuren{};
  std::array<Lage, SIEGER_ZAHL> flaschen{}, korken{};
  for (std::size_t i = 0; i < SIEGER_ZAHL; ++i) {
    figuren[i] = jetzt[i].figur;
    // Each placement pairs this frame's matrix with the previous frame's.
    flaschen[i] = {bottle_placement(bottle_of(jetzt[i])), bottle_placement(bottle_of(vorher[i]))};
    korken[i] = {cork_placement(i, u, bottle_of(jetzt[i]), bottle_of(knall[i])),
                 cork_placement(i, u - VORIGES_BILD, bottle_of(vorher[i]), bottle_of(knall[i]))};
  }
  update_crew_figures(sieger_, queue, figuren);
  const auto& w = wgpu();
  // Writes all three placements at offset 0, filling the instance buffer built by three_placed.
  w.wgpuQueueWriteBuffer(queue, flaschen_.lagen_puffer.get(), 0, flaschen.data(), sizeof(flaschen));
  w.wgpuQueueWriteBuffer(queue, korken_.lagen_puffer.get(), 0, korken.data(), sizeof(korken));
}

void Sieger::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  // This must come before take_fluid_state so that the newest reachable state is published before
  // the upload.
  advance_physics_to(t);
  take_fluid_state(b.queue);
  // This comes after the upload so that the hold is measured against the tick actually in
  // "tropfen".
  const float u = held_time(t);
  animation_ = u;

  // The car passes the same state as both arguments, with fixed lights, since it stays parked.
  write_car_frame(b, wagen_, wagen_, Lichter{{0, 1, 1, 0}, {0, 0.55f, 0, 0}});
  write_bottles_and_corks(b.queue, u);
  const KonfettiWerte konfetti = podium_confetti(podium_, u);
  wgpu().wgpuQueueWriteBuffer(b.queue, konfetti_.werte.get(), 0, &konfetti, sizeof(konfetti));
  fill_world_uniform(b, podium_frame(podium_, u));

  const GeraetTeil* teile[] = {&sieger_.teil, &flaschen_, &korken_};
  BuehnenBild bild;
  bild.haupt_teile = teile;
  bild.schatten_teile = teile;
  // The stage comes first because the champagne passes shade over the stage's picture. The final
  // pass comes last.
  encode_stage_frame(ziel, 0, bild);
  encode_confetti_pass(konfetti_, ziel, nullptr);
  encode_champagne(sekt_, ziel, zu_zeichnen_);
  encode_final_pass(ziel, 0);
}

}  // namespace quorvalen
