/*
 * Builds the pit-stop scene's meshes once, then records each frame. A frame writes the car, any
 * loose wheels, the crew and equipment placements, and the world uniform, then encodes the stage,
 * the tyre smoke and the final pass. BoxenstoppAblauf supplies the car's state, the camera and the
 * lights. Crew and equipment poses are taken at t and one frame earlier, so each placement carries
 * its previous matrix too. The hose is rebuilt on the CPU every frame and uploaded into its own
 * vertex buffer. While fuel flows, the flow speed written to the world uniform scales with the
 * configured write rate.
 */
#include "szenen/boxenstopp/boxenstopp.h"

#include "szenen/boxenstopp/boxenstopp_geraet.h"
#include "szenen/boxenstopp/boxenstopp_mannschaft.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehne_teile.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/welt/welt.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

constexpr float QUALM_ZUG = 2.2f;  // 1/s
constexpr Vec3 WIND{0.35f, 0, 0.25f};
constexpr float NENN_SCHREIBRATE = 1500;  // MB/s at which the flow marks move at their own speed

// Gives the mesh `lagen` placements, each identity for both now and previous, so a part sits at
// its model position until a frame writes real placements. `zusatz` adds buffer usages, as the
// hose needs CopyDst for its per-frame rewrite.
GeraetTeil mesh_in_place(const gpu::Device& device, const Buehne& buehne, std::string_view name, const Netz& netz,
                         std::size_t lagen, WGPUBufferUsage zusatz = WGPUBufferUsage_None) {
  const std::vector<Lage> still(lagen, Lage{IDENTITAET, IDENTITAET});
  return build_scene_mesh(device, buehne.lagen_layout.get(), name, netz, still, zusatz);
}

}  // namespace

Boxenstopp::Boxenstopp(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt,
                       const Einstellung& einstellung)
    : ablauf_(welt.car),
      figuren_(build_crew_figures(geraet, buehne, MANNSCHAFT)),
      schreibrate_(einstellung.schreibrate) {
  const gpu::Device& device = *geraet.device;
  geraet_ = mesh_in_place(device, buehne, "geraet", build_pit_equipment(), 1);
  // The hose's vertex buffer is created from its resting shape. Each frame then overwrites it from
  // offset 0 with the reshaped hose.
  build_hose_mesh(schlauch_netz_, resting_hose_end());
  schlauch_ = mesh_in_place(device, buehne, "schlauch", schlauch_netz_, 1, WGPUBufferUsage_CopyDst);
  // One placement per wheel gun; place_crew_and_equipment writes all RAEDER of them in one call.
  schrauber_ = mesh_in_place(device, buehne, "schrauber", build_wheel_gun(), RAEDER);
  stange_ = mesh_in_place(device, buehne, "stange", build_lollipop_pole(), 1);
  schild_ = mesh_in_place(device, buehne, "schild", build_lollipop_sign(), 1);
  tankkopf_ = mesh_in_place(device, buehne, "tankkopf", build_fuel_nozzle(), 1);
  qualm_ = build_tyre_smoke(geraet, buehne, build_pit_puffs(ablauf_.fahrt(), BOXEN_PUFFS));
  // The same list feeds both the main and the shadow pass in record_frame, so every listed part
  // also casts shadows.
  netze_ = {&figuren_.teil, &geraet_, &schlauch_, &schrauber_, &stange_, &schild_, &tankkopf_};
}

namespace {

constexpr SzenenPass PASSES[] = {
    {"raytracing",
     "Ray Queries: Schatten der Sonne, Verdeckung und Spiegelungen je Bildpunkt (Raytracing-Kerne; Zwilling gpu_rt, "
     "sobald das Labor einen hat)",
     "Strahlen je Bildpunkt",
     {"scene_pitstop_rt", ""}}};

}  // namespace

const SzenenInfo Boxenstopp::INFO = {.name = "boxenstopp",
                                     .titel = "Boxenstopp",
                                     .banner = "PIT STOP",
                                     .untertitel = "Ray tracing · shadows, occlusion, reflections",
                                     .kurztitel = "Pit stop · ray tracing",
                                     .passes = PASSES,
                                     .nummer = 3,
                                     .dauer = 15.0f,
                                     .englisch = "pitstop"};

const SzenenInfo& Boxenstopp::szenen_info() const { return INFO; }

std::string Boxenstopp::describe() const {
  // The card has no ray queries (our graphics library offers none), so the pass is not traced.
  return "ohne Raytracing (die Karte hat keine Ray Queries); Fluss im Schlauch fuer " + shortest_decimal(schreibrate_) +
         " MB/s";
}

bool Boxenstopp::place_crew_and_equipment(WGPUQueue queue, float t) {
  // The pose one frame back gives each Lage its previous matrix alongside the current one.
  const BoxenPosen jetzt = pit_stop_poses(ablauf_.fahrt(), t);
  const BoxenPosen vorher = pit_stop_poses(ablauf_.fahrt(), t - VORIGES_BILD);
  update_crew_figures(figuren_, queue, jetzt.figuren);
  const auto& w = wgpu();
  std::array<Lage, RAEDER> schrauber;
  for (std::size_t i = 0; i < RAEDER; ++i) schrauber[i] = Lage{jetzt.schrauber[i], vorher.schrauber[i]};
  w.wgpuQueueWriteBuffer(queue, schrauber_.lagen_puffer.get(), 0, schrauber.data(), sizeof(schrauber));
  for (const auto& [teil, lage] :
       {std::pair{&stange_, Lage{jetzt.stange, vorher.stange}}, std::pair{&schild_, Lage{jetzt.schild, vorher.schild}},
        std::pair{&tankkopf_, Lage{jetzt.tankkopf, vorher.tankkopf}}})
    w.wgpuQueueWriteBuffer(queue, teil->lagen_puffer.get(), 0, &lage, sizeof(lage));
  // The hose's free end follows the nozzle: SCHLAUCH_ANSATZ is moved by the nozzle's current
  // matrix before the vertices are refilled.
  build_hose_mesh(schlauch_netz_, transform_point(jetzt.tankkopf, SCHLAUCH_ANSATZ));
  w.wgpuQueueWriteBuffer(queue, schlauch_.ecken_puffer.get(), 0, schlauch_netz_.ecken.data(),
                         schlauch_netz_.ecken.size() * sizeof(Ecke));
  return jetzt.tanken;
}

void Boxenstopp::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  const auto& w = wgpu();
  const BoxenWagen wagen = ablauf_.car(t);
  const auto& l = wagen.jetzt.lichter;
  write_car_frame(b, wagen.jetzt, wagen.vorher, Lichter{{l[0], l[1], l[2], l[3]}, {l[4], 0.55f, 0, 0}});
  // Loose wheels go after the car's WAGEN_TEILE fixed parts in its part buffer. Only as many slots
  // as there are loose wheels are written, and each loose wheel's corner is added to extra_raeder.
  if (!wagen.lose.empty()) {
    const std::array<Teil, RAEDER> lose = loose_wheel_parts(wagen.lose, b.wagen.radradien);
    w.wgpuQueueWriteBuffer(b.queue, b.wagen.teile.get(), WAGEN_TEILE * sizeof(Teil), lose.data(),
                           wagen.lose.size() * sizeof(Teil));
    for (const LosesRad& rad : wagen.lose) b.extra_raeder.push_back(rad.ecke);
  }
  const bool tanken = place_crew_and_equipment(b.queue, t);
  // Gives the flow marks' speed relative to NENN_SCHREIBRATE. At 3000 MB/s it is 2, at 1500 MB/s
  // it is 1, and when no fuel flows it is 0.
  const float fluss = tanken ? schreibrate_ / NENN_SCHREIBRATE : 0.0f;
  fill_world_uniform(b, ablauf_.frame_settings(t, wagen.jetzt, fluss));

  BuehnenBild bild;
  bild.haupt_teile = netze_;
  bild.schatten_teile = netze_;
  // The stage is encoded before the smoke so the puffs are drawn over the lit scene; the final
  // pass comes last.
  encode_stage_frame(ziel, 1, bild);
  draw_tyre_smoke(qualm_, ziel.geraet, b, t, QUALM_ZUG, WIND);
  encode_final_pass(ziel, 1);
}

}  // namespace quorvalen
