/*
 * Builds one text naming everything the scene procedure depends on and stores its FNV-1a 64 hash
 * as the run's scene hash. The text covers scene order, pass catalogue, window and image settings,
 * workload sizes, shader piece hashes, the car model digest, physics and pool parameters and the
 * priority class. Many numbers in it are written literally here rather than read from the code
 * they name, so they change the hash only when edited here.
 */
#include "szenen/ergebnis/szenen_hash.h"

#include <cstdio>

#include "bench/workload_hash.h"
#include "diagnostics/priority_guard.h"
#include "plattform/embedded.h"
#include "pow/sha256.h"
#include "szenen/ergebnis/messung.h"
#include "szenen/register/szenen_register.h"
#include "szenen/szene.h"
#include "szenen/szenen_shader.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// The scenes' shaders are compiled by the WebGPU library (WGSL to SPIR-V); the install script
// pins this version and file digest.
constexpr const char* SHADER_COMPILER_VERSION = "0.1.7";
constexpr const char* SHADER_COMPILER_DIGEST = "3190c3777f2c07fcf6a0640833cbf5d0cde859dc53aed6d9083946d093198788";

std::string hex16(uint64_t value) {
  char digits[17];
  // %016llx gives exactly 16 lowercase hex digits, zero-padded (255 becomes 00000000000000ff); the
  // 17-byte buffer holds them plus the terminator.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

std::string number(double value) { return shortest_decimal(value); }

// Names are joined in list order, so reordering the scenes changes the description and the hash.
std::string names(const std::vector<const SzenenEintrag*>& rows) {
  std::string text;
  for (const SzenenEintrag* row : rows) {
    if (!text.empty()) text += ",";
    text += row->info.name;
  }
  return text;
}

std::string catalogue_rows() {
  std::string text;
  for (const SzenenDurchgang& row : scene_pass_catalogue()) {
    if (!text.empty()) text += ",";
    // Each row reads key=scene, with .pass appended only when the row names a pass.
    text += std::string(row.schluessel) + "=" + std::string(row.szene);
    if (!row.pass.empty()) text += "." + std::string(row.pass);
  }
  return text;
}

std::string shader_hashes() {
  std::string text;
  for (std::string_view piece : hashed_scene_shader_pieces()) {
    if (!text.empty()) text += ",";
    // A piece the program does not carry hashes as an empty text.
    text += std::string(piece) + ":" + hex16(fnv1a_64(std::string(scene_shader_piece(piece).value_or(""))));
  }
  return text;
}

// Keeps only the first 16 hex digits of the embedded car model's SHA-256; a missing file is hashed
// as empty input instead of failing.
std::string car_model_digest() { return sha256_hex(embedded_file("data/wagen.bin").value_or("")).substr(0, 16); }

}  // namespace

std::string scene_description(uint8_t priority_code) {
  // Code 0 (nothing recorded) is described as high; any other code is described by its class name.
  const std::string priority = priority_code == 0 ? "high" : std::string(priority_class_name(priority_code));
  return "szenen|reihenfolge=karte:" + names(gpu_scenes()) + ",schluss:" + names(physics_scenes()) + "|" +
         catalogue_rows() + "|fenster=vorlauf:" + number(MEASURING_WINDOW_BEGIN_S) +
         "s,messen:" + number(MEASURING_WINDOW_END_S - MEASURING_WINDOW_BEGIN_S) +
         "s,aufwaermbild:1,erstes_bild_bis:" + number(FIRST_FRAME_LIMIT_S) +
         "s,bilder_in_arbeit:2,spread_ab:" + number(SPREAD_LIMIT) + ",messwert_ab:" + number(MEASURABLE_MS) +
         "ms|bild=2560x1440,Rgba16Float,Depth32Float,tiefe_umgekehrt,schatten:2048"
         "|mengen=burnout.schichten:1800,boxenstopp.strahlen:6,schikane.runden:4,ziel.schnipsel:18000000,"
         "jet.schritte:32,jet.funken:600000|einstellung=" +
         debug_text(Einstellung{}) + "|shader=" + shader_hashes() + "|wagen=" + car_model_digest() +
         "|dxc=" + SHADER_COMPILER_VERSION + ":" + std::string(SHADER_COMPILER_DIGEST).substr(0, 8) +
         "|physik=bilder_je_s:60,"
         "kies:bilder=390,teilschritte=2,r0=0.026,omega=1.5,vorlauf=40,setzung=0.023,schluessel_bits=20,"
         "fluessig:bilder=360,teilchen=800000,h=0.012,rho0=2.6,k=7.714286,k_nah=25.714287,radius=0.003,"
         "pool:stuecke_je_bereich=16,aktiv_warten_us=50,aktiv_warten_stuecke=3,aktiv_warten_hoechstens_us=2000,"
         "weich_ab=alle_logischen_prozessoren,ohne_schub,"
         "bindung:weich-auf-allen-logischen,vorrang:faden-normal|prioritaet=" +
         priority;
}

Scenes& record_scene_hash(Run& run) {
  // Only the first call computes the hash, so a priority change after that call leaves the stored
  // hash as it was.
  if (!run.scenes) {
    run.scene_version = 3;
    // The granted priority is read at the moment of this first call.
    run.integrity.scene_hash = hex16(fnv1a_64(scene_description(GRANTED_PRIORITY.load())));
    run.scenes = Scenes{};
    run.scenes->enabled = true;
  }
  return *run.scenes;
}

}  // namespace quorvalen
