/*
 * Measures every card found on the GPU backend and writes the results into the Run.
 * run_gpu_part_with logs the discovery notes, records backend and compiler, asks ahead with the
 * time estimate, then calls measure_card per card. For each card, measure_card ties it to a
 * device-list entry, resolves driver family names and judges whether it is integrated. It then
 * runs each kernel row through its factory and run_kernel, drops a suspicious link direction and
 * hands over to the scene runner. The stop flag is checked between cards and rows; GpuPartSetup
 * makes each outside source replaceable.
 */
#include "bench/gpu/gpu_part.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/gpu/discovery.h"
#include "bench/gpu/kernel_table.h"
#include "bench/gpu/pci_address.h"
#include "bench/progress.h"
#include "bench/runner.h"
#include "bench/stop_flag.h"
#include "bench/workload_hash.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/run_flags.h"
#include "normalize/name_cleaning.h"
#include "normalize/normalizer.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

using Clock = std::chrono::steady_clock;

// Appended to every drop reason in the log line.
const char* const NO_VALUE_TAIL = ". Kein Wert statt eines, hinter dem keine Rechnung steht.";
const char* const DRIVER_ERROR_TEXT =
    "der Treiber hat waehrend der Messung einen Fehler gemeldet oder das Geraet verloren (GPU-Reset)";

// Only ASCII letters are lowered; text of nothing but whitespace gives an empty string.
std::string trimmed_lower(std::string_view text) {
  const std::string_view blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::string out(text.substr(first, text.find_last_not_of(blanks) - first + 1));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The entry's name for relating it to a card name; empty never relates.
std::string entry_name(const Gpu& gpu) { return lower(gpu.model_raw.value_or(gpu.model.value_or(""))); }

// Relates when either name contains the other, e.g. entry "nvidia geforce rtx 4070" and key
// "geforce rtx 4070".
bool names_relate(const std::string& entry, const std::string& key) {
  return !entry.empty() && (entry.find(key) != std::string::npos || key.find(entry) != std::string::npos);
}

// Several ids map to the same vendor name; an unknown id gives nullopt.
std::optional<std::string> vendor_of_id(uint32_t id) {
  switch (id) {
    case 0x10DE: return "NVIDIA";
    case 0x1414: return "Microsoft";
    case 0x15AD: return "VMware";
    case 0x1002:
    case 0x1022: return "AMD";
    case 0x1AF4:
    case 0x1B36: return "Red Hat";
    case 0x1AB8: return "Parallels";
    case 0x8086: return "Intel";
    case 0x80EE: return "Oracle";
    default: return std::nullopt;
  }
}

// Ties only on exactly one match among entries that are not ignored, not yet given a suffix by an
// earlier card, and carry an address. Two entries with the same address give nullopt, and the
// caller falls back to the name match.
std::optional<size_t> tie_by_pci(const std::vector<Gpu>& list, const LaborKarte& card) {
  if (!card.pci_address) return std::nullopt;
  auto address = parse_pci_address(*card.pci_address);
  if (!address) return std::nullopt;
  std::optional<size_t> found;
  int matches = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].ignored || list[i].suffix || !list[i].pci) continue;
    if (parse_pci_address(*list[i].pci) == address) {
      found = i;
      ++matches;
    }
  }
  return matches == 1 ? found : std::nullopt;
}

// Only measured entries whose slug ends in "-series" are resolved. A device id of 0 is kept out of
// the facts, and any failed resolution flags the whole run model_ambiguous.
void resolve_family_names(Run& run, const LaborKarte& card, const LogCallback& log) {
  const std::optional<Normalizer>& normalizer = NORMALIZER.get();
  if (!normalizer) return;
  const std::string key = lower(card.name);
  bool unresolved = false;
  for (Gpu& gpu : run.hardware.gpu) {
    if (!gpu.measured || gpu.ignored || !names_relate(entry_name(gpu), key)) continue;
    if (!gpu.slug || gpu.slug->empty() || !gpu.slug->ends_with("-series")) continue;
    FamilyProbe facts;
    facts.vram_mb = gpu.vram_mb;
    if (card.device_id != 0) facts.device_id = card.device_id;
    std::optional<CleanedName> model = resolve_gpu_family(normalizer->familien, *gpu.slug, facts);
    if (model) {
      char id[16];
      std::snprintf(id, sizeof id, "0x%04x", card.device_id);
      log("  der Treiber meldet nur die Familie '" + *gpu.slug + "'; ueber die PCI-Kennung " + id + " ist es eine " +
          model->name);
      gpu.model = model->name;
      // The slug is rebuilt from the resolved name, so it no longer ends in "-series".
      gpu.slug = make_slug(model->name);
    } else {
      log("  der Treiber meldet nur die Familie '" + *gpu.slug +
          "', und die Merkmale reichen nicht weiter - der Lauf wird gespeichert, zaehlt aber nicht in die Verteilung "
          "dieser Familie");
      unresolved = true;
    }
  }
  if (unresolved) add_run_flag(run, "model_ambiguous");
}

// Whether the card counts as integrated (then gpu_link does not apply to it).
bool judge_integrated(const Run& run, const LaborKarte& card, const LogCallback& log) {
  if (card.device_type != DEVICE_TYPE_INTEGRATED) return false;
  const std::string key = lower(card.name);
  // The vendor comes from the first related, non-ignored entry that has one, else from the card's
  // vendor id.
  std::optional<std::string> card_vendor;
  for (const Gpu& gpu : run.hardware.gpu) {
    if (!gpu.ignored && gpu.vendor && names_relate(entry_name(gpu), key)) {
      card_vendor = gpu.vendor;
      break;
    }
  }
  if (!card_vendor) card_vendor = vendor_of_id(card.vendor_id);
  const std::optional<std::string>& cpu_vendor = run.hardware.cpu.vendor;
  // An unknown vendor on either side counts as a match. A mismatch after trimming and lowering,
  // e.g. card "NVIDIA" with CPU "AMD", lets the card be measured as discrete.
  if (!card_vendor || !cpu_vendor || trimmed_lower(*card_vendor) == trimmed_lower(*cpu_vendor)) {
    log("  integriert: keine eigene Strecke zur CPU - gpu_link ist hier nicht anwendbar und wird nicht gemessen "
        "(E-64); die uebrigen Kerne tragen ',link=integriert'");
    return true;
  }
  log("  meldet sich als integriert, ist aber von " + *card_vendor + " bei einer CPU von " + *cpu_vendor +
      " - das passt nicht zusammen; gpu_link wird gemessen wie an einer eigenstaendigen Karte, und die Pruefungen "
      "der Anbindung entscheiden ueber die Werte");
  return false;
}

void check_link_directions(Run& run, const std::string& suffix, const LogCallback& log) {
  auto find = [&](const std::string& core) {
    return std::find_if(run.results.begin(), run.results.end(), [&](const CoreResult& r) { return r.core == core; });
  };
  auto h2d = find("gpu_link_h2d" + suffix);
  auto d2h = find("gpu_link_d2h" + suffix);
  if (h2d == run.results.end() || d2h == run.results.end()) return;
  // Both medians must be positive, which also rejects NaN. The larger is dropped only above four
  // times the other: h2d 25e9 against d2h 5e9 is factor 5 and removes h2d, while exactly 4 keeps
  // both.
  if (!(h2d->median > 0) || !(d2h->median > 0)) return;
  auto larger = h2d->median >= d2h->median ? h2d : d2h;
  const double big = larger->median;
  const double small = (larger == h2d ? d2h : h2d)->median;
  const double factor = big / small;
  if (!(factor > 4.0)) return;
  const std::string core = larger->core;
  log(core + " faellt weg: " + fixed_decimals(big / 1e9, 1) + " GB/s gegen " + fixed_decimals(small / 1e9, 1) +
      " GB/s in der Gegenrichtung, Faktor " + fixed_decimals(factor, 0) +
      ". Beide gehen ueber dieselbe Strecke - der Puffer lag also im Grafikspeicher (Resizable BAR), und gemessen "
      "wurde nicht die Anbindung. Kein Wert statt eines falschen.");
  note_dropped_core(core,
                    fixed_decimals(big / 1e9, 1) + " GB je Sekunde gegen " + fixed_decimals(small / 1e9, 1) +
                        " in der Gegenrichtung, Faktor " + fixed_decimals(factor, 0) +
                        " - der Puffer lag im Grafikspeicher (Resizable BAR), gemessen wurde nicht die Anbindung");
  run.results.erase(larger);
}

// Returns false when a stop request ended the card early.
bool measure_card(Run& run, const Geruest& geruest, const LogCallback& log, const GpuPartSetup& setup,
                  const std::vector<LaborKarte>& cards, const LaborKarte& card, double& scene_seconds) {
  const std::string suffix = card_suffix(card);
  // Card numbers are index + 1, shown only with two or more cards.
  log(cards.size() == 1
          ? "Grafikkarte: " + card.name
          : "Grafikkarte " + std::to_string(card.index + 1) + "/" + std::to_string(cards.size()) + ": " + card.name);
  if (!suffix.empty()) log("  ihre Messwerte tragen den Zusatz " + suffix);
  log("  " + card.description);
  log(card.probe ? "  Probelauf: " + fixed_decimals(*card.probe / 1e9, 0) + " GFLOP/s"
                 : "  Probelauf ohne Wert - die Kerne stellen sich am ersten Durchgang ein");

  // The address tie comes first and the name match second; the tied entry gets the suffix, which
  // takes it out of both matchers for later cards.
  std::optional<size_t> tied = tie_by_pci(run.hardware.gpu, card);
  if (!tied) tied = match_gpu_to_device_list(run.hardware.gpu, card.name);
  if (tied) {
    run.hardware.gpu[*tied].measured = true;
    run.hardware.gpu[*tied].suffix = suffix;
  } else {
    log("  kein Eintrag der Geraeteliste passt zu diesem Namen - ihre Werte stehen ohne Zuordnung zu einer Karte im "
        "Lauf und zaehlen in keiner Verteilung");
  }
  resolve_family_names(run, card, log);
  const bool integrated = judge_integrated(run, card, log);
  emit_progress(SectionStarted{PANEL_GRAPHICS, card.index + 1, cards.size(), integrated ? 6u : 8u, card.name});

  for (const GpuKernelRow& row : setup.rows) {
    // A stop request ends the card between rows; false tells the caller to stop all cards.
    if (STOP_REQUESTED.load()) return false;
    // Only the row named exactly "gpu_link" is skipped on integrated cards.
    if (integrated && row.name == "gpu_link") continue;
    const std::string label = std::string(row.variant) + suffix;
    // E.g. row name "gpu_link" with variant "h2d" gives core "gpu_link_h2d" plus the suffix, the
    // name check_link_directions looks for.
    const std::string core = std::string(row.name) + "_" + label;
    emit_progress(StepStarted{PANEL_GRAPHICS, core});
    auto kernel = row.factory(card, row);
    // A factory failure drops only this core and marks the run partial.
    if (!kernel.ok()) {
      note_dropped_core(core, kernel.fehler());
      log(core + " faellt weg: " + kernel.fehler() + NO_VALUE_TAIL);
      add_run_flag(run, "partial");
      continue;
    }
    log(core);
    if (auto adjustment = (*kernel)->adjustment()) log("  angepasst: " + *adjustment);
    // Reset before each kernel so a device error from an earlier one does not drop this one; the
    // flag is read after run_kernel, and then the whole result is discarded.
    card.device_error->store(false);
    CoreResult result = run_kernel(**kernel, label, geruest, false);
    if (integrated)
      result.params.variant = result.params.variant ? *result.params.variant + ",link=integriert" : "link=integriert";
    if (card.device_error->load()) {
      note_dropped_core(core, DRIVER_ERROR_TEXT);
      log(core + " faellt weg: " + DRIVER_ERROR_TEXT + NO_VALUE_TAIL);
      add_run_flag(run, "partial");
      continue;
    }
    run.results.push_back(std::move(result));
  }
  // Runs after all rows so both link directions of this card are in the results.
  check_link_directions(run, suffix, log);

  SceneRequest request;
  request.matched = tied.has_value();
  request.gpu_index = tied.value_or(0);
  request.card_name = card.name;
  request.card_suffix = suffix;
  // E.g. the third of three cards with the same vendor id, device id and name gets
  // identical_before 2.
  for (const LaborKarte& other : cards)
    if (other.index < card.index && other.vendor_id == card.vendor_id && other.device_id == card.device_id &&
        other.name == card.name)
      ++request.identical_before;
  request.vendor_id = card.vendor_id;
  request.device_id = card.device_id;
  request.card_number = card.index + 1;
  request.card_count = cards.size();
  // Scene time is summed so the budget line can subtract it.
  if (setup.run_scenes) scene_seconds += setup.run_scenes(request, run, log);
  return true;
}

}  // namespace

// Exact equality (class 2) beats containment (class 1); within a class the smaller length
// difference wins, and the first entry wins a tie. E.g. key "rtx 4070" against "nvidia geforce rtx
// 4070" (difference 15) and "rtx 4070 super" (difference 6) picks the latter. A blank key matches
// nothing.
std::optional<size_t> match_gpu_to_device_list(const std::vector<Gpu>& list, std::string_view name) {
  const std::string key = trimmed_lower(name);
  if (key.empty()) return std::nullopt;
  std::optional<size_t> best;
  int best_class = 0;
  size_t best_distance = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].ignored || list[i].suffix) continue;
    const std::string candidate = trimmed_lower(list[i].model_raw.value_or(list[i].model.value_or("")));
    if (candidate.empty()) continue;
    int klass = 0;
    size_t distance = 0;
    if (candidate == key) {
      klass = 2;
    } else if (candidate.find(key) != std::string::npos || key.find(candidate) != std::string::npos) {
      klass = 1;
      distance = candidate.size() > key.size() ? candidate.size() - key.size() : key.size() - candidate.size();
    } else {
      continue;
    }
    if (!best || klass > best_class || (klass == best_class && distance < best_distance)) {
      best = i;
      best_class = klass;
      best_distance = distance;
    }
  }
  return best;
}

GpuPartSetup default_gpu_part_setup() {
  GpuPartSetup setup;
  // These are functions called later by run_gpu_part_with, not values taken now.
  setup.cards = lab_adapters;
  setup.notes = backend_notes_snapshot;
  setup.compiler = lab_shader_compiler;
  setup.rows = GPU_KERNELS;
  setup.console = read_console_answer;
  setup.link_copier = make_card_link_copier;
  return setup;
}

void run_gpu_part(Run& run, const Geruest& geruest, const LogCallback& log, SceneRunner scenes) {
  GpuPartSetup setup = default_gpu_part_setup();
  // Everything else is the default setup; only the scene runner comes from the caller.
  setup.run_scenes = std::move(scenes);
  run_gpu_part_with(run, geruest, log, setup);
}

void run_gpu_part_with(Run& run, const Geruest& geruest, const LogCallback& log, const GpuPartSetup& setup) {
  record_workload_hash(run);
  emit_progress(StepStarted{PANEL_GRAPHICS, "probelauf"});
  // The clock starts before cards(), so first-use discovery with its probe, and any wait on the
  // question, count into kernel_seconds.
  const Clock::time_point start = Clock::now();
  const std::vector<LaborKarte>& cards = setup.cards();
  for (const std::string& note : setup.notes()) log(note);
  // No card means no results and no run flag, only the log line and the panel status.
  if (cards.empty()) {
    log("keine Grafikkarte auf einem der Backends gefunden - keine GPU-Werte, kein Ersatz");
    emit_progress(PanelStatus{PANEL_GRAPHICS, PANEL_NO_DEVICE});
    return;
  }
  // The backend is taken from the first card, since discover_gpu_adapters lists cards of one
  // backend.
  run.system.gpu_backend = std::string(backend_name(cards.front().backend));
  run.system.gpu_compiler = setup.compiler();
  // No compiler reported, or "fxc", flags the run "compiler".
  if (!run.system.gpu_compiler || *run.system.gpu_compiler == "fxc") {
    add_run_flag(run, "compiler");
    log("  ohne DXC uebersetzt: die Laborkerne der Grafik werden gemessen und gezeigt, zaehlen aber in keiner "
        "Verteilung (E-237)");
  }
  if (cards.size() > 1)
    log("  " + std::to_string(cards.size()) + " Karten, jede wird einzeln gemessen - das Zeitbudget waechst um " +
        fixed_decimals(GPU_BUDGET_PER_CARD_S, 0) + " s je weiterer Karte");

  std::vector<const LaborKarte*> card_list;
  for (const LaborKarte& card : cards) card_list.push_back(&card);
  const GpuEstimate estimate = estimate_gpu_time(card_list, geruest);
  // On a skip, ask_before_graphics has already logged and set the panel; only the partial flag is
  // added here.
  if (!ask_before_graphics(estimate, cards.size(), log, setup.console)) {
    add_run_flag(run, "partial");
    return;
  }

  double scene_seconds = 0;
  for (const LaborKarte& card : cards) {
    // A stop between cards returns before the link probe and the budget line.
    if (STOP_REQUESTED.load()) return;
    if (!measure_card(run, geruest, log, setup, cards, card, scene_seconds)) return;
  }
  // The link probe between cards runs only with two or more, after every card was measured.
  if (cards.size() > 1) run_link_probe(run, card_list, log, setup.link_copier);
  // E.g. 300 s since start with 40 s of scenes gives 260 s of kernel time.
  const double kernel_seconds = std::chrono::duration<double>(Clock::now() - start).count() - scene_seconds;
  log_budget_line(kernel_seconds, cards.size(), scene_seconds, estimate.upper_per_card, log);
}

}  // namespace quorvalen
