#include "szenen/katalog.h"

#include <array>
#include <string>

#include "util/unicode_lower.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

constexpr SzenenPass BURNOUT_PASSES[] = {
    {"rauch", "Fuellrate: weiche Flaechen uebereinander, gemischt (Zwilling gpu_raster_fill)", "Zahl der Schichten"}};
constexpr SzenenPass BOXENSTOPP_PASSES[] = {
    {"raytracing",
     "Ray Queries: Schatten der Sonne, Verdeckung und Spiegelungen je Bildpunkt (Raytracing-Kerne; Zwilling gpu_rt, "
     "sobald das Labor einen hat)",
     "Strahlen je Bildpunkt"}};
constexpr SzenenPass SCHIKANE_PASSES[] = {
    {"nachbearbeitung",
     "Speicherbandbreite: viermal eine Kette aus zwanzig Durchlaeufen ueber Zwischenbilder in voller Aufloesung "
     "(Zwilling gpu_mem_linear)",
     "Durchlaeufe der Kette"}};
constexpr SzenenPass ZIEL_PASSES[] = {
    {"konfetti", "Geometrie: jeder Schnipsel ein eigenes Viereck (kein Laborzwilling)", "Zahl der Schnipsel"}};
constexpr SzenenPass JET_PASSES[] = {
    {"rauch", "Rechenwerk: Rauchvolumen aus gerechnetem Rauschen, ohne Texturen (Zwilling gpu_fp32_fma)",
     "Schritte im Volumen"},
    {"funken", "Atomics: Funken, die sich in ein Bild aufaddieren (Zwilling gpu_atomic_add)", "Zahl der Funken"}};

constexpr float BURNOUT_MARKS[] = {3.0f, 5.7f, 8.2f};
constexpr float KIESBETT_MARKS[] = {1.8f, 2.6f, 3.2f, 6.2f};
constexpr float BOXENSTOPP_MARKS[] = {3.45f, 7.4f, 11.35f};
constexpr float SCHIKANE_MARKS[] = {2.6f, 3.2f, 4.3f};
constexpr float ZIEL_MARKS[] = {1.6f, 2.4f, 6.6f};
constexpr float SIEGER_MARKS[] = {0.9f, 2.2f, 5.6f};
constexpr float JET_MARKS[] = {2.0f, 4.6f, 6.6f};

const std::array<SzenenInfo, 7> SCENES = {{
    {"burnout", "Burnout", "BURNOUT", "Fill rate · volumetric smoke, 1,800 slices", "Burnout · fill rate",
     BURNOUT_PASSES, BURNOUT_MARKS, 1, 8.6f, 0},
    {"kiesbett", "Kiesbett", "GRAVEL TRAP", "CPU physics, all cores · 72,000 stones", "Gravel trap · CPU physics", {},
     KIESBETT_MARKS, 2, 6.5f, 1},
    {"boxenstopp", "Boxenstopp", "PIT STOP", "Ray tracing · shadows, occlusion, reflections", "Pit stop · ray tracing",
     BOXENSTOPP_PASSES, BOXENSTOPP_MARKS, 3, 15.0f, 0},
    {"schikane", "Schikane", "CHICANE", "Memory bandwidth · 80 post-processing passes", "Chicane · memory bandwidth",
     SCHIKANE_PASSES, SCHIKANE_MARKS, 4, 6.8f, 0},
    {"ziel", "Zieldurchfahrt", "FINISH LINE", "Geometry · 18 million confetti quads", "Finish line · geometry",
     ZIEL_PASSES, ZIEL_MARKS, 5, 7.0f, 0},
    {"sieger", "Siegerehrung", "PODIUM", "Cache and memory · 800,000-droplet fluid", "Podium · cache and memory", {},
     SIEGER_MARKS, 6, 6.0f, 1},
    {"jet", "Jet mit Feuerwerk", "FLYOVER", "Compute and atomics · 600,000 sparks, smoke",
     "Flyover · compute and atomics", JET_PASSES, JET_MARKS, 7, 8.4f, 0},
}};

constexpr SzenenDurchgang PASS_ROWS[] = {
    {"burnout", "rauch", "scene_burnout_fill", "burnout", "gpu_raster_fill"},
    {"boxenstopp", "raytracing", "scene_pitstop_rt", "pitstop", ""},
    {"schikane", "nachbearbeitung", "scene_chicane_bandwidth", "chicane", "gpu_mem_linear"},
    {"ziel", "konfetti", "scene_finish_geometry", "finish", ""},
    {"jet", "rauch", "scene_jet_compute", "jet", "gpu_fp32_fma"},
    {"jet", "funken", "scene_jet_atomics", "jet", "gpu_atomic_add"},
    {"kiesbett", "", "scene_gravel_cpu", "gravel", "cpu, alle Kerne"},
    {"sieger", "", "scene_podium_memory", "podium", "cpu_mem_bw, cpu_mem_lat"},
};

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;
  bool seen = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    if (is_white_space(next_scalar(text, pos))) continue;
    if (!seen) begin = start;
    seen = true;
    end = pos;
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace

std::span<const SzenenInfo> scene_catalogue() { return SCENES; }

std::span<const SzenenDurchgang> scene_pass_catalogue() { return PASS_ROWS; }

const SzenenInfo* find_scene(std::string_view text) {
  const std::string key = unicode_lower(trim_white_space(text));
  if (key.empty()) return nullptr;
  for (const SzenenInfo& info : SCENES)
    if (key == info.name || key == std::to_string(info.nummer)) return &info;
  return nullptr;
}

std::optional<std::string_view> find_scene_pass(const SzenenInfo& info, std::size_t index) {
  std::string_view pass;
  if (!info.physik) {
    if (index >= info.passes.size()) return std::nullopt;
    pass = info.passes[index].name;
  }
  for (const SzenenDurchgang& row : PASS_ROWS)
    if (row.szene == info.name && (info.physik || row.pass == pass)) return row.schluessel;
  return std::nullopt;
}

std::vector<std::string_view> scene_record_keys(std::string_view scene) {
  std::vector<std::string_view> keys;
  for (const SzenenDurchgang& row : PASS_ROWS)
    if (row.szene == scene) keys.push_back(row.schluessel);
  return keys;
}

std::string_view scene_english_name(std::string_view scene) {
  for (const SzenenDurchgang& row : PASS_ROWS)
    if (row.szene == scene) return row.englisch;
  return "unknown";
}

}  // namespace quorvalen
