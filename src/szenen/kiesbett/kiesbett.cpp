/*
 * Runs the gravel-bed scene. At build it creates the gravel physics state, puts the resting stones
 * after the moving ones in two GPU buffers, precomputes smoke and dust, and hands the state to a
 * physics runner. Each frame, take_steps advances the physics to the scene time and takes the
 * published steps. plan_stone_uploads then decides which of the two buffers each step goes into,
 * so no step is uploaded twice. The bind group chosen by puffer_.satz gives the shader the current
 * buffer at binding 0 and the next at binding 1, and step_blend gives the blend between them.
 */
#include "szenen/kiesbett/kiesbett.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "netz/netz.h"
#include "plattform/fatal.h"
#include "plattform/webgpu/bau.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/buehne/szenen_bild.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/kiesbett/kiesbett_ablauf.h"
#include "szenen/physik/kies.h"
#include "szenen/welt/welt.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Every scene frame of the physics shows two solver sub-steps of 1/120 s.
constexpr int TEILSCHRITTE = 2;
// Values passed with WIND to draw_tyre_smoke, one for the smoke set and one for the dust set.
constexpr float QUALM_ZUG = 2.2f, STAUB_ZUG = 1.6f;
constexpr Vec3 WIND{0.5f, 0, 0.3f};

// The icosahedron every stone is drawn from, one face normal per corner so its faces stay flat.
Netz stone_mesh() {
  // Each of the twelve corners is normalized below, so every stone is drawn from a shape of unit
  // radius.
  constexpr float PHI = 1.618034f;
  const Vec3 ecken[12] = {{-1, PHI, 0},  {1, PHI, 0},  {-1, -PHI, 0}, {1, -PHI, 0}, {0, -1, PHI},  {0, 1, PHI},
                          {0, -1, -PHI}, {0, 1, -PHI}, {PHI, 0, -1},  {PHI, 0, 1},  {-PHI, 0, -1}, {-PHI, 0, 1}};
  // Twenty triangles over the twelve corners. Each face gets three vertices of its own, giving 60
  // vertices and 60 indices, which is the index count record_frame draws per stone.
  constexpr std::uint32_t FLAECHEN[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  Netz netz;
  for (const auto& f : FLAECHEN) {
    const Vec3 a = normalize_or(ecken[f[0]], {}), b = normalize_or(ecken[f[1]], {}), c = normalize_or(ecken[f[2]], {});
    // The face normal comes from the winding; the upward fallback only applies to a degenerate
    // face.
    const Vec3 n = normalize_or(cross(b - a, c - a), {0, 1, 0});
    // All three corners of a face carry its normal, which is why faces share no vertices and stay
    // flat.
    for (const Vec3 p : {a, b, c}) {
      netz.indizes.push_back(static_cast<std::uint32_t>(netz.ecken.size()));
      netz.ecken.push_back({p, n, 0, {}});
    }
  }
  return netz;
}

// Creates a GPU buffer holding a copy of inhalt. The size is at least 16 bytes, so an empty span
// still yields a buffer, and the copy is skipped for it.
template <class T>
gpu::Buffer filled(const gpu::Device& device, std::string_view label, WGPUBufferUsage usage,
                   std::span<const T> inhalt) {
  return device.create_filled_buffer(label, usage, std::max<std::size_t>(inhalt.size_bytes(), 16),
                                     [&](std::span<std::uint8_t> ziel) {
                                       if (!inhalt.empty())
                                         std::memcpy(ziel.data(), inhalt.data(), inhalt.size_bytes());
                                     });
}

// A failure ends the program through fatal_error, so callers only ever receive a usable state.
Kies gravel_state(const WorldAssets& welt, float last) {
  Ergebnis<Kies> kies = create_gravel_state(welt.track, welt.car, last);
  if (!kies.ok()) fatal_error("Kiesbett: " + kies.fehler());
  return std::move(*kies);
}

}  // namespace

// Trace from empty buffers with current 5 and next 6: neither buffer holds 5, and buffer 0 does
// not hold 6, so 5 goes to buffer 0 and 6 to buffer 1, and satz is 0. On the next frame, with
// current 6 and next 7, buffer 1 already holds 6, so only 7 is written, into buffer 0, and satz
// becomes 1.
std::array<std::optional<KornSchreiben>, 2> plan_stone_uploads(KornPuffer& puffer, std::optional<std::uint64_t> jetzt,
                                                               std::optional<std::uint64_t> naechster) {
  std::array<std::optional<KornSchreiben>, 2> schreiben;
  // With no current step nothing is written and satz keeps its old value, so the contents filled
  // at build stay shown.
  if (!jetzt) return schreiben;
  const auto haelt = [&](std::size_t b, std::optional<std::uint64_t> s) { return s && puffer.schritt[b] == s; };
  // Prefer a buffer that already holds the current step.
  std::size_t ziel = haelt(0, jetzt) ? 0 : 1;
  if (!haelt(ziel, jetzt)) {
    // If neither buffer holds it, write into the one that does not hold the next step, so an
    // already uploaded next step survives.
    ziel = haelt(0, naechster) ? 1 : 0;
    puffer.schritt[ziel] = jetzt;
    schreiben[0] = KornSchreiben{ziel, *jetzt};
  }
  // The next step goes into the other buffer only if neither buffer holds it yet; an absent next
  // step leaves that buffer as it was.
  if (naechster && !haelt(0, naechster) && !haelt(1, naechster)) {
    puffer.schritt[1 - ziel] = naechster;
    schreiben[1] = KornSchreiben{1 - ziel, *naechster};
  }
  puffer.satz = ziel;
  return schreiben;
}

// Two sub-steps of 1/120 s make 60 steps per scene second, so 60t minus the current step number is
// the way covered towards the next. Example: t = 0.49 with current 29 and next 30 gives 29.4 - 29
// = 0.4. A gap in the step numbers or a missing step gives 0.
float step_blend(float t, std::optional<std::uint64_t> jetzt, std::optional<std::uint64_t> naechster) {
  if (!jetzt || !naechster || *naechster != *jetzt + 1) return 0;
  return std::clamp(60.0f * t - static_cast<float>(*jetzt), 0.0f, 1.0f);
}

// The order matters: the path and the frame data are taken from kies before it is moved into the
// physics runner at the end.
Kiesbett::Kiesbett(const SzenenGeraet& geraet, const Buehne& buehne, const WorldAssets& welt,
                   const Einstellung& einstellung)
    : strecke_(welt.track), wagen_(welt.car) {
  const gpu::Device& device = *geraet.device;
  Kies kies = gravel_state(welt, einstellung.last);
  pfad_ = kies.path;
  std::vector<Korn> steine = gravel_frame_data(kies);
  // The moving stones come first in the buffers and the resting ones after them; the uploads in
  // take_steps write from offset 0.
  bewegt_ = steine.size();
  double radien = 0;
  // Sums the w components of the positions. The description divides this sum by the moving count
  // and multiplies by 1000, and prints 0 when there are no moving stones.
  for (const Vec4& p : kies.positions) radien += p.w;
  const std::vector<Korn> ruhend = resting_gravel(strecke_, einstellung.last);
  ruhend_ = ruhend.size();
  steine.insert(steine.end(), ruhend.begin(), ruhend.end());
  const KiesWolken wolken = slide_clouds(strecke_, pfad_, wagen_);
  beschreibung_ =
      "koerner=" + std::to_string(bewegt_) + " teilschritte=" + std::to_string(TEILSCHRITTE) +
      " radius_mm=" + fixed_decimals(bewegt_ > 0 ? 1000.0 * radien / static_cast<double>(bewegt_) : 0.0, 1) +
      " ruhend=" + std::to_string(ruhend_) + " qualm=" + std::to_string(wolken.qualm.size()) +
      " staub=" + std::to_string(wolken.staub.size());

  const WGPUBufferUsage korn_nutzung = WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst;
  // Both buffers start with the full set, so either can be bound before the first physics step
  // arrives.
  koerner_[0] = filled<Korn>(device, "koerner 0", korn_nutzung, steine);
  koerner_[1] = filled<Korn>(device, "koerner 1", korn_nutzung, steine);
  const gpu::BindGroupLayout layout =
      make_bind_group_layout(device.get(), "koerner",
                             {buffer_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_ReadOnlyStorage),
                              buffer_entry(1, WGPUShaderStage_Vertex, WGPUBufferBindingType_ReadOnlyStorage)});
  // Bind group s has buffer s at binding 0 and the other buffer at binding 1, so choosing satz
  // swaps current and next without rebuilding anything.
  for (std::size_t s = 0; s < 2; ++s) {
    saetze_[s] = make_bind_group(device.get(), "koerner", layout.get(),
                                 {bind_buffer(0, koerner_[s].get()), bind_buffer(1, koerner_[1 - s].get())});
  }
  const Netz stein = stone_mesh();
  stein_ecken_ = filled<Ecke>(device, "stein", WGPUBufferUsage_Vertex, stein.ecken);
  stein_indizes_ = filled<std::uint32_t>(device, "stein", WGPUBufferUsage_Index, stein.indizes);

  const gpu::ShaderModule modul = make_scene_module(device, "kies", "kies");
  const gpu::PipelineLayout haupt = make_pipeline_layout(
      device.get(), "kies", {buehne.welt_layout.get(), buehne.umgebung_layout.get(), layout.get()});
  // The shadow pipeline puts the stage's empty layout in group 1 and has no fragment entry point,
  // but keeps the stones in group 2 like the main pipeline.
  const gpu::PipelineLayout schatten =
      make_pipeline_layout(device.get(), "kies", {buehne.welt_layout.get(), buehne.leer_layout.get(), layout.get()});
  kies_ = make_mesh_pipeline(device.get(), "kies", haupt.get(), modul.get(), "vs_kies", "fs_kies");
  kies_schatten_ =
      make_mesh_pipeline(device.get(), "kies schatten", schatten.get(), modul.get(), "vs_kies_schatten", nullptr);

  qualm_ = build_tyre_smoke(geraet, buehne, wolken.qualm);
  staub_ = build_tyre_smoke(geraet, buehne, wolken.staub);
  // Marks the second set as dust for draw_tyre_smoke; the smoke set keeps its default.
  staub_.staub = 1;

  // Created after every GPU object. The thread function takes ownership of the moved physics
  // state.
  lauf_ = std::make_unique<PhysikLauf<Korn>>(
      "kiesbett-physik", GRAVEL_SHOWN_FRAMES, GRAVEL_QUEUE_LIMIT, einstellung.threads, std::move(kies),
      [](Kies zustand, KiesVerbindung& verbindung) { run_gravel_thread(std::move(zustand), verbindung); });
}

// Because physik is 1, find_scene_pass returns scene_gravel_cpu for any index; dauer equals
// KIESBETT_DAUER.
const SzenenInfo Kiesbett::INFO = {.name = "kiesbett",
                                   .titel = "Kiesbett",
                                   .banner = "GRAVEL TRAP",
                                   .untertitel = "CPU physics, all cores · 72,000 stones",
                                   .kurztitel = "Gravel trap · CPU physics",
                                   .nummer = 2,
                                   .dauer = 6.5f,
                                   .physik = 1,
                                   .englisch = "gravel",
                                   .physikwert = {"scene_gravel_cpu", "cpu, alle Kerne"}};

const SzenenInfo& Kiesbett::szenen_info() const { return INFO; }

std::string Kiesbett::describe() const { return beschreibung_; }

// These three forward to the physics runner's link; record_frame advances the same link again
// through take_steps.
float Kiesbett::physics_time_ready() { return quorvalen::physics_time_ready(lauf_->link()); }

void Kiesbett::advance_physics_to(float t) { quorvalen::advance_physics_to(lauf_->link(), t); }

std::optional<float> Kiesbett::physics_rate() { return quorvalen::physics_rate(lauf_->link()); }

float Kiesbett::take_steps(WGPUQueue queue, float t) {
  KiesVerbindung& link = lauf_->link();
  // The physics is given the target time t first; after that, the published steps replace aktuell_
  // and naechstes_.
  quorvalen::advance_physics_to(link, t);
  take_published_frames(link, aktuell_, naechstes_);
  const std::optional<std::uint64_t> jetzt = aktuell_ ? std::optional<std::uint64_t>(aktuell_->frame) : std::nullopt;
  const std::optional<std::uint64_t> naechster =
      naechstes_ ? std::optional<std::uint64_t>(naechstes_->frame) : std::nullopt;
  // There are at most two uploads. An upload for the current step takes aktuell_'s data, otherwise
  // naechstes_'s. When jetzt is absent the plan is empty, so *jetzt is never read without a value.
  for (const std::optional<KornSchreiben>& s : plan_stone_uploads(puffer_, jetzt, naechster)) {
    if (!s) continue;
    const KiesBild& bild = s->schritt == *jetzt ? *aktuell_ : *naechstes_;
    wgpu().wgpuQueueWriteBuffer(queue, koerner_[s->puffer].get(), 0, bild.data.data(), bild.data.size() * sizeof(Korn));
    // Counts buffer writes for states_uploaded; a step that a buffer already holds is neither
    // written nor counted again.
    ++hochgeladen_;
  }
  return step_blend(t, jetzt, naechster);
}

void Kiesbett::record_frame(const Bildziel& ziel, float t) {
  Buehne& b = ziel.buehne;
  // take_steps runs first so that puffer_.satz names the right bind group before the draw lambdas
  // read it.
  const float u = take_steps(b.queue, t);
  const WagenZustand jetzt = gravel_scene_car(pfad_, wagen_, t);
  // The car is also posed at t - VORIGES_BILD, which gives write_car_frame its pose one frame
  // earlier.
  write_car_frame(b, jetzt, gravel_scene_car(pfad_, wagen_, t - VORIGES_BILD),
                  Lichter{{jetzt.lichter[0], jetzt.lichter[1], jetzt.lichter[2], jetzt.lichter[3]},
                          {jetzt.lichter[4], 0.55f, 0, 0}});
  fill_world_uniform(b, gravel_scene_frame(strecke_, pfad_, t, u));

  // Each stone is one instance of the 60-index mesh, and the instance count covers both the moving
  // and the resting stones in the bound buffers.
  const std::uint32_t steine = static_cast<std::uint32_t>(bewegt_ + ruhend_);
  const auto zeichnen = [this, steine](WGPURenderPassEncoder pass, const gpu::RenderPipeline& pipeline) {
    const auto& w = wgpu();
    w.wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    w.wgpuRenderPassEncoderSetBindGroup(pass, 2, saetze_[puffer_.satz].get(), 0, nullptr);
    w.wgpuRenderPassEncoderSetVertexBuffer(pass, 0, stein_ecken_.get(), 0, WGPU_WHOLE_SIZE);
    w.wgpuRenderPassEncoderSetIndexBuffer(pass, stein_indizes_.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
    w.wgpuRenderPassEncoderDrawIndexed(pass, 60, steine, 0, 0, 0);
  };
  // The same draw goes into the shadow pass and the main pass, each with its own pipeline. Smoke
  // and dust are drawn after the stage frame and before the final pass.
  BuehnenBild bild;
  bild.schatten_zeichnung = [&](WGPURenderPassEncoder pass) { zeichnen(pass, kies_schatten_); };
  bild.haupt_zeichnung = [&](WGPURenderPassEncoder pass) { zeichnen(pass, kies_); };
  encode_stage_frame(ziel, 0, bild);
  draw_tyre_smoke(qualm_, ziel.geraet, b, t, QUALM_ZUG, WIND);
  draw_tyre_smoke(staub_, ziel.geraet, b, t, STAUB_ZUG, WIND);
  encode_final_pass(ziel, 0);
}

}  // namespace quorvalen
