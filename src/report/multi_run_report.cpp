/*
 * Builds a text report over all stored runs in the runs folder beside the executable.
 * multi_run_report_text reads every .json file in name order, skips files it cannot read or parse,
 * sorts the rest by start time and groups them by bench version, CPU key and workload hash.
 * print_run_report then writes one section per group: a header, the per-kernel table from
 * collect_report_rows, a legend, then warm-up, card and drive places, run time against budget,
 * flags, dropped kernels, integrated GPU links and thread scaling. Each print function appends to
 * a shared output string; only run_report_command writes to standard output.
 */
#include "report/multi_run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "bench/statistics.h"
#include "plattform/folders.h"
#include "report/multi_run_rows.h"
#include "run_record/run_json.h"
#include "store/store_files.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// Minimum widths of the kernel and median columns; a wider cell widens its column for every row.
constexpr std::size_t KEY_MIN_WIDTH = 26;
constexpr std::size_t MEDIAN_MIN_WIDTH = 13;
// Run-time budget in seconds for a full run with at most one measured card and one tested drive;
// print_run_time adds to it for each further card and drive.
constexpr std::int64_t BASE_BUDGET_S = 240;

// Uses the CPU slug, falling back to the model name and then to "unbekannt", so runs with neither
// end up in one group.
std::string cpu_key_of(const Run& run) {
  if (run.hardware.cpu.slug) return *run.hardware.cpu.slug;
  if (run.hardware.cpu.model) return *run.hardware.cpu.model;
  return "unbekannt";
}

// Runs without a workload hash share the key "ohne" and are grouped together.
std::string workload_of(const Run& run) { return run.integrity.workload_hash.value_or("ohne"); }

// A median in bytes per second outgrows the column: it widens to its widest cell, so every
// later column stays in line.
std::size_t median_width(const std::vector<std::string>& cells) {
  std::size_t width = MEDIAN_MIN_WIDTH;
  for (const std::string& cell : cells) width = std::max(width, display_width(cell));
  return width;
}

// Takes a fraction: 0.0123 with width 6 gives 1.2 padded to 6 columns plus " %", 8 columns in all.
std::string percent_cell(double share, int width) { return pad_left(fixed_decimals(share * 100, 1), width) + " %"; }

// Whole seconds (halves away from zero, never below 0) as "m:ss min"; a duration that is no
// finite number counts as 0 rather than an undefined conversion.
std::string minutes_text(double seconds) {
  // Example: 125.4 s rounds to 125 and prints "2:05 min"; -3 s or NaN print "0:00 min".
  double rounded = seconds > 0 && std::isfinite(seconds) ? std::round(seconds) : 0;
  auto whole = static_cast<std::int64_t>(rounded);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld min", static_cast<long long>(whole / 60),
                static_cast<long long>(whole % 60));
  return buffer;
}

// Lists each schema version once, in ascending order, and takes the earliest and latest start by
// comparing started_at as strings. Needs a non-empty runs, which print_run_report ensures.
void print_header(const std::string& cpu_key, std::uint32_t bench_version, const std::vector<const Run*>& runs,
                  std::string& out) {
  std::vector<std::uint32_t> schemas;
  std::string first = runs.front()->started_at, last = runs.front()->started_at;
  for (const Run* run : runs) {
    schemas.push_back(run->schema_version);
    first = std::min(first, run->started_at);
    last = std::max(last, run->started_at);
  }
  std::sort(schemas.begin(), schemas.end());
  schemas.erase(std::unique(schemas.begin(), schemas.end()), schemas.end());
  std::string schema_text;
  for (std::uint32_t s : schemas) schema_text += (schema_text.empty() ? "" : ", ") + std::to_string(s);
  out += "Messverfahren " + std::to_string(bench_version) + " · Riegel " + workload_of(*runs.front()) + " · CPU " +
         cpu_key + " · Schema " + schema_text + " · " + std::to_string(runs.size()) + " Laeufe · " + first + " bis " +
         last + "\n";
  out += std::string(104, '-') + "\n";
}

// The key column follows the longest kernel key, and the medians are formatted first so their
// column can fit the widest. report.statistics is indexed in step with report.rows.
void print_table(const ReportRows& report, std::string& out) {
  std::size_t key_width = KEY_MIN_WIDTH;
  for (const KernelRow& row : report.rows) key_width = std::max(key_width, display_width(row.key));
  std::vector<std::string> medians;
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    medians.push_back(report.rows[i].values.empty() ? "—" : fixed_decimals(report.statistics[i].median, 4));
  }
  const std::size_t median_cells = median_width(medians);
  // "Band" is as wide as its cells (8 digits and " %").
  out += pad_right("Kern", key_width) + " " + pad_left("Median", median_cells) + " " + pad_left("Einheit", 8) + " " +
         pad_left("Band", 10) + " " + pad_left("eigen", 8) + " " + pad_left("Spanne", 8) + " " +
         pad_left("brauchbar", 10) + "  Urteil\n";
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    const KernelRow& row = report.rows[i];
    const RowStatistics& stats = report.statistics[i];
    std::string line =
        pad_right(row.key, key_width) + " " + pad_left(medians[i], median_cells) + " " + pad_left(row.unit, 8) + " ";
    std::vector<double> values;
    for (const auto& [value, run] : row.values) values.push_back(value);
    // A row with no usable values shows dashes and "0" of its total.
    if (values.empty()) {
      line += pad_left("—", 10) + " " + pad_left("—", 8) + " " + pad_left("—", 8) + " " + pad_left("0", 6) + "/" +
              pad_right(std::to_string(row.total), 3);
    } else {
      std::string own = stats.own_band ? percent_cell(*stats.own_band, 6) : pad_left("NaN", 8);
      // These widths match the header: percent_cell at 8 fills the 10 columns of "Band",
      // percent_cell at 6 the 8 of "eigen" and "Spanne", and count plus "/" plus total the 10 of
      // "brauchbar". An empty own_band shows "NaN" at the same 8 columns.
      line += percent_cell(stats.band, 8) + " " + own + " " + percent_cell(stats.range, 6) + " " +
              pad_left(std::to_string(values.size()), 6) + "/" + pad_right(std::to_string(row.total), 3);
    }
    // The verdict is given the usable values and own_band, not the printed median.
    out += line + "  " + report_verdict(row.key, values, stats.own_band) + "\n";
  }
}

void print_legend(std::string& out) {
  out +=
      "\n"
      "  Band      wie breit die mittleren 80 % der Laufmediane streuen. Daran haengt das\n"
      "            Urteil: bestanden heisst unter 2 %, bei den Speicherkernen unter\n"
      "            5 %, bei den Laufwerkskernen unter 8 % (docs/10-roadmap.md),\n"
      "            bei den Grafikkernen unter 4 %. Bei wenigen Laeufen liegt das Band dicht\n"
      "            unter der Spanne, mit mehr Laeufen wird es robuster statt strenger.\n"
      "  eigen     dasselbe Band, nachdem der gemeinsame Ausschlag des Rechners\n"
      "            herausgerechnet ist. War in einem Lauf jeder Kern gleichzeitig\n"
      "            schneller, lag es am Rechner und nicht am Verfahren.\n"
      "  Spanne    groesster minus kleinster Lauf. Nur zur Anschauung: sie waechst mit der\n"
      "            Zahl der Laeufe und taugt deshalb nicht als Urteil.\n"
      "  brauchbar Laeufe, in denen dieser Kern stabil gemessen wurde; nur die zaehlen.\n"
      "  [Karte]   ein Grafikkern steht unter seiner Karte, nicht unter seinem Platz _gN:\n"
      "            tauschen zwei Karten von Lauf zu Lauf die Plaetze, bleibt jede in\n"
      "            ihrer Reihe (E-217). Wer wo stand, steht unter \"Karten\".\n"
      "\n";
}

// Only rows with more than two first-repeat deviations are judged, and a row is listed when the
// median deviation is at least 1 %. Example: deviations 0.02, 0.015 and -0.01 give a median of
// 0.015, listed as "+1.5 %". Listed rows run from the largest absolute deviation down; the stable
// sort keeps table order among ties.
void print_warm_up(const ReportRows& report, std::string& out) {
  std::vector<std::pair<std::string, double>> shifted;
  for (const KernelRow& row : report.rows) {
    if (row.first_deviations.size() <= 2) continue;
    double d = median(row.first_deviations);
    if (std::fabs(d) >= 0.01) shifted.emplace_back(row.key, d);
  }
  if (shifted.empty()) {
    out += "Anlauf    unauffaellig: die erste Wiederholung liegt bei jedem Kern unter 1 % von den uebrigen entfernt\n";
    return;
  }
  std::stable_sort(shifted.begin(), shifted.end(),
                   [](const auto& a, const auto& b) { return std::fabs(a.second) > std::fabs(b.second); });
  std::string list;
  for (const auto& [key, d] : shifted) {
    list += (list.empty() ? "" : ", ") + key + " " + (d >= 0 ? "+" : "") + fixed_decimals(d * 100, 1) + " %";
  }
  out += "Anlauf    die erste Wiederholung weicht ab: " + list + "\n";
  out +=
      "          Zu hoch heisst: das Aufwaermen reicht nicht und der erste Wert ist noch\n"
      "          der Boost. Zu niedrig heisst: etwas ist beim ersten Durchlauf noch kalt\n"
      "          (Puffer, Seitentabellen). Beides gehoert behoben, nicht gemittelt.\n";
}

// One device family for print_device_places: the heading, the tail of the unassigned line, the
// core prefix and letter given to device_suffix_of, and whether names come from the cards or the
// drives of report_devices.
struct DeviceKind {
  const char* title;
  const char* tail;
  const char* prefix;
  char letter;
  bool cards;
};

// For each run, collects the distinct device suffixes among its results, then counts how often
// each device name stood at each suffix. A run counts as unassigned when it has such suffixes but
// its device list is empty or lacks one of them; runs without any such result are skipped and
// never counted.
void print_device_places(const std::vector<const Run*>& runs, const DeviceKind& kind, std::string& out) {
  std::vector<std::string> names;  // in order of first sighting
  std::map<std::string, std::vector<std::pair<std::string, int>>> sightings;
  std::size_t unassigned = 0;
  for (const Run* run : runs) {
    std::vector<std::string> suffixes;
    for (const CoreResult& result : run->results) {
      if (auto suffix = device_suffix_of(result.core, kind.prefix, kind.letter)) {
        if (std::find(suffixes.begin(), suffixes.end(), *suffix) == suffixes.end()) suffixes.push_back(*suffix);
      }
    }
    if (suffixes.empty()) continue;
    RunDevices devices = report_devices(*run);
    const DeviceList& list = kind.cards ? devices.cards : devices.drives;
    bool missing = list.empty();
    for (const std::string& suffix : suffixes) {
      if (std::none_of(list.begin(), list.end(), [&](const auto& e) { return e.first == suffix; })) missing = true;
    }
    if (missing) unassigned += 1;
    for (const auto& [suffix, name] : list) {
      if (std::find(suffixes.begin(), suffixes.end(), suffix) == suffixes.end()) continue;
      auto& seen = sightings[name];
      // A name's first sighting fixes its place in the output order.
      if (seen.empty()) names.push_back(name);
      auto at = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == suffix; });
      if (at == seen.end()) {
        seen.emplace_back(suffix, 1);
      } else {
        at->second += 1;
      }
    }
  }
  if (names.empty() && unassigned == 0) return;
  out += std::string(kind.title) + "\n";
  for (const std::string& name : names) {
    auto seen = sightings[name];
    // Places are ordered by report_suffix_number; a name seen at two or more suffixes gets " -
    // Platz gewechselt". An empty suffix prints as "ohne Zusatz".
    std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
      return report_suffix_number(a.first) < report_suffix_number(b.first);
    });
    std::string places;
    for (const auto& [suffix, count] : seen) {
      places += (places.empty() ? "" : ", ") + (suffix.empty() ? std::string("ohne Zusatz") : suffix) + " " +
                std::to_string(count) + "x";
    }
    out += "             " + name + ": " + places + (seen.size() >= 2 ? " - Platz gewechselt" : "") + "\n";
  }
  if (unassigned > 0) {
    out += "             " + std::to_string(unassigned) + " von " + std::to_string(runs.size()) +
           " Laeufen ohne Zuordnung " + kind.tail + "\n";
  }
}

bool is_partial(const Run& run) { return std::find(run.flags.begin(), run.flags.end(), "partial") != run.flags.end(); }

// Partial runs are counted but left out of durations and budgets. A full run's budget is 240 s
// plus 56 s per measured card and 32 s per tested drive beyond the first of each, never less than
// 240 s. Example: 2 cards and 3 drives give 240 + 56 + 64 = 360 s.
void print_run_time(const std::vector<const Run*>& runs, std::string& out) {
  std::vector<double> durations, budgets;
  std::size_t partial = 0;
  for (const Run* run : runs) {
    if (is_partial(*run)) {
      partial += 1;
      continue;
    }
    durations.push_back(run->duration_s);
    std::int64_t cards =
        std::count_if(run->hardware.gpu.begin(), run->hardware.gpu.end(), [](const Gpu& g) { return g.measured; });
    std::int64_t drives = std::count_if(run->hardware.storage.begin(), run->hardware.storage.end(),
                                        [](const Storage& s) { return s.tested; });
    budgets.push_back(static_cast<double>(BASE_BUDGET_S + 56 * std::max<std::int64_t>(cards - 1, 0) +
                                          32 * std::max<std::int64_t>(drives - 1, 0)));
  }
  if (durations.empty()) {
    out +=
        "Laufzeit  kein vollstaendiger Lauf in dieser Gruppe — Teillaeufe messen nur einen Teil der Kerne und sagen "
        "ueber das Zeitbudget nichts\n";
    return;
  }
  // The median duration is set against the median budget: 300 s against 360 s reads "83 %
  // ausgeschoepft", with no over-budget note.
  double median_duration = median(durations);
  auto [shortest, longest] = std::minmax_element(durations.begin(), durations.end());
  std::string partial_text = partial > 0 ? ", " + std::to_string(partial) + " Teillauf/-laeufe nicht gezaehlt" : "";
  out += "Laufzeit  " + minutes_text(median_duration) + " im Median (kuerzester " + minutes_text(*shortest) +
         ", laengster " + minutes_text(*longest) + partial_text + ")\n";
  double budget = median(budgets);
  std::string over =
      median_duration > budget ? "  ueber dem Budget — Zeit an anderer Stelle holen oder einen Kern streichen" : "";
  // The base-budget note appears only when the median budget is more than half a second away from
  // 240 s, that is when extra cards or drives raised it.
  std::string base = std::fabs(budget - static_cast<double>(BASE_BUDGET_S)) > 0.5
                         ? " (Grundbudget " + minutes_text(static_cast<double>(BASE_BUDGET_S)) +
                               ", dazu Karten und Laufwerke dieses Rechners)"
                         : "";
  out += "          Zeitbudget laut docs/02-messmethodik.md: " + minutes_text(budget) + " (" +
         fixed_decimals(median_duration / budget * 100, 0) + " % ausgeschoepft)" + over + base + "\n";
}

// Counts every flag entry across runs, so a flag repeated within one run counts each time; sorted
// by count descending, with first-sighting order kept among ties.
void print_flags(const std::vector<const Run*>& runs, std::string& out) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const Run* run : runs) {
    for (const std::string& flag : run->flags) {
      auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == flag; });
      if (at == counts.end()) {
        counts.emplace_back(flag, 1);
      } else {
        at->second += 1;
      }
    }
  }
  if (counts.empty()) {
    out += "Kennzeichen  keine\n";
    return;
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string list;
  for (const auto& [flag, count] : counts) {
    list += (list.empty() ? "" : ", ") + flag + " " + std::to_string(count) + "x von " + std::to_string(runs.size());
  }
  out += "Kennzeichen  " + list + "\n";
}

// Groups dropped cores by their table row key from report_kernel_group, so a core dropped in
// several runs shows once with its count of entries; the reason shown is that of the latest such
// entry, runs being in start order.
void print_dropped(const std::vector<const Run*>& runs, std::string& out) {
  struct Dropped {
    std::string key;
    std::size_t count = 0;
    std::string reason;
  };
  std::vector<Dropped> dropped;
  for (const Run* run : runs) {
    if (!run->diagnostics) continue;
    RunDevices devices = report_devices(*run);
    for (const DroppedCore& entry : run->diagnostics->dropped) {
      std::string key = report_kernel_group(entry.core, devices).row_key;
      auto at = std::find_if(dropped.begin(), dropped.end(), [&](const Dropped& d) { return d.key == key; });
      if (at == dropped.end()) {
        dropped.push_back({key, 1, entry.reason});
      } else {
        at->count += 1;
        at->reason = entry.reason;
      }
    }
  }
  if (dropped.empty()) {
    out += "Weggefallen  keiner\n";
    return;
  }
  for (const Dropped& d : dropped) {
    out += "Weggefallen  " + d.key + " in " + std::to_string(d.count) + " von " + std::to_string(runs.size()) +
           " Laeufen: " + d.reason + "\n";
  }
}

// Lists GPU cores whose variant is "link=integriert", named by card when report_devices maps the
// suffix and by the suffix otherwise. Each card counts once per run, so its count is a number of
// runs.
void print_integrated_links(const std::vector<const Run*>& runs, std::string& out) {
  std::vector<std::pair<std::string, std::size_t>> cards;
  for (const Run* run : runs) {
    RunDevices devices = report_devices(*run);
    std::vector<std::string> counted;
    for (const CoreResult& result : run->results) {
      auto suffix = device_suffix_of(result.core, "gpu_", 'g');
      if (!suffix || result.params.variant != std::optional<std::string>("link=integriert")) continue;
      std::string card = *suffix;
      for (const auto& [s, name] : devices.cards) {
        if (s == *suffix) card = name;
      }
      if (std::find(counted.begin(), counted.end(), card) != counted.end()) continue;
      counted.push_back(card);
      auto at = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.first == card; });
      if (at == cards.end()) {
        cards.emplace_back(card, 1);
      } else {
        at->second += 1;
      }
    }
  }
  for (const auto& [card, count] : cards) {
    out += "Anbindung    " + card + ": integriert, keine eigene Strecke - gpu_link nicht anwendbar (E-64), in " +
           std::to_string(count) + " von " + std::to_string(runs.size()) + " Laeufen\n";
  }
}

// Builds one curve per distinct core and variant of the runs' scaling data. Thread counts are keys
// of a std::map, so rows come out in ascending thread order and the medians vector stays aligned
// with them through index.
void print_scaling(const std::vector<const Run*>& runs, std::string& out) {
  struct Curve {
    std::string core, variant;
    std::size_t runs = 0;
    std::map<std::uint32_t, std::vector<double>> values;
  };
  std::vector<Curve> curves;
  for (const Run* run : runs) {
    if (!run->scaling) continue;
    const Scaling& scaling = *run->scaling;
    std::string variant = scaling.params.variant.value_or("ohne Angabe der Reihenfolge");
    auto at = std::find_if(curves.begin(), curves.end(),
                           [&](const Curve& c) { return c.core == scaling.core && c.variant == variant; });
    if (at == curves.end()) {
      curves.push_back({scaling.core, variant, 0, {}});
      at = curves.end() - 1;
    }
    at->runs += 1;
    for (const ScalingPoint& point : scaling.points) at->values[point.threads].push_back(point.value);
  }
  for (const Curve& curve : curves) {
    out += "Skalierung   " + curve.core + ", " + curve.variant + ", " + std::to_string(curve.runs) + " Lauf/Laeufe\n";
    std::vector<std::string> medians;
    for (const auto& [threads, values] : curve.values)
      medians.push_back(fixed_decimals(values.empty() ? 0 : median(values), 4));
    const std::size_t median_cells = median_width(medians);
    out += "  " + pad_left("Threads", 7) + " " + pad_left("Median", median_cells) + " " + pad_left("Faktor", 8) + " " +
           pad_left("Band", 9) + " " + pad_left("Spanne", 8) + " " + pad_left("Laeufe", 10) + "  Urteil\n";
    std::optional<double> first_median;
    // The factor is relative to the first row only when that row is at one thread and its median
    // is above zero; otherwise it shows "-". Example: medians 10 at 1 thread and 35 at 4 threads
    // give "3.50x".
    bool factor_known = !curve.values.empty() && curve.values.begin()->first == 1;
    std::size_t index = 0;
    for (const auto& [threads, values] : curve.values) {
      double m = values.empty() ? 0 : median(values);
      if (!first_median) first_median = m;
      std::string factor = factor_known && *first_median > 0 ? fixed_decimals(m / *first_median, 2) + "x" : "-";
      // Band (10th to 90th percentile) and range are taken relative to the median and need at
      // least two values and a non-zero median; otherwise both show 0.
      bool spreadable = values.size() >= 2 && m != 0;
      double band = spreadable ? (quantile(values, 0.9) - quantile(values, 0.1)) / m : 0;
      double range =
          spreadable
              ? (*std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end())) / m
              : 0;
      out += "  " + pad_left(std::to_string(threads), 7) + " " + pad_left(medians[index++], median_cells) + " " +
             pad_left(factor, 8) + " " + pad_left(fixed_decimals(band * 100, 2), 7) + " %" + " " +
             pad_left(fixed_decimals(range * 100, 2), 6) + " %" + " " + pad_left(std::to_string(values.size()), 6) +
             "/" + pad_right(std::to_string(curve.runs), 3) + "  " + report_verdict(curve.core, values, std::nullopt) +
             "\n";
    }
  }
}

// Needs a non-empty name before the last dot: ".json" alone is rejected, "a.b.json" is accepted.
bool has_json_extension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return name.substr(dot + 1) == "json";
}

}  // namespace

// Prints nothing for an empty group; every section appends to out in this fixed order.
void print_run_report(const std::string& cpu_key, std::uint32_t bench_version, const std::vector<const Run*>& runs,
                      std::string& out) {
  if (runs.empty()) return;
  print_header(cpu_key, bench_version, runs, out);
  ReportRows report = collect_report_rows(runs);
  print_table(report, out);
  print_legend(out);
  print_warm_up(report, out);
  print_device_places(
      runs,
      {"Karten       verglichen nach Karte, nicht nach Platz (E-217):",
       "der Karten (vor Schema 12 oder nicht zuzuordnen): ihre GPU-Werte stehen unter dem Zusatz", "gpu_", 'g', true},
      out);
  print_device_places(
      runs,
      {"Laufwerke    verglichen nach Laufwerk, nicht nach Platz _dN (WP-A11):",
       "der Laufwerke (kein Laufwerk als gemessen gefuehrt): ihre Werte stehen unter dem Zusatz", "ssd_", 'd', false},
      out);
  print_run_time(runs, out);
  print_flags(runs, out);
  print_dropped(runs, out);
  print_integrated_links(runs, out);
  print_scaling(runs, out);
  out += "\n";
}

std::string multi_run_report_text(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A folder that cannot be opened, or an error during iteration, ends the listing quietly; files
  // found up to then are still read.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (has_json_extension(it->path().filename().string())) files.push_back(it->path());
  }
  // Name order first, so runs with equal start times keep file-name order under the stable sort
  // below.
  std::sort(files.begin(), files.end());
  std::vector<Run> runs;
  std::size_t skipped = 0;
  // A file that cannot be read or parsed only raises the skip count.
  for (const auto& path : files) {
    auto text = read_whole_file(path);
    if (!text) {
      skipped += 1;
      continue;
    }
    auto run = read_run_json(*text);
    if (!run.ok()) {
      skipped += 1;
      continue;
    }
    runs.push_back(std::move(run).value());
  }
  const std::string folder_text = folder.string();
  std::string out;
  // With no readable runs the report is this note alone, plus the skip count when files were
  // skipped.
  if (runs.empty()) {
    out += "Keine lesbaren Laeufe in " + folder_text + ".\n";
    if (skipped > 0) out += std::to_string(skipped) + " Datei(en) uebersprungen — nicht lesbar oder beschaedigt.\n";
    return out;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.started_at < b.started_at; });
  out += "Quorvalen — Bericht ueber " + std::to_string(runs.size()) + " Lauf/Laeufe in " + folder_text + "\n\n";
  if (skipped > 0) out += std::to_string(skipped) + " Datei(en) uebersprungen: nicht lesbar oder beschaedigt.\n\n";
  struct Group {
    std::uint32_t bench_version;
    std::string cpu_key, workload;
    std::vector<const Run*> runs;
  };
  // Groups keep the order of their first run, and each group's runs stay in start order. The
  // pointers into runs stay valid because runs is not changed after this point.
  std::vector<Group> groups;
  for (const Run& run : runs) {
    std::string cpu = cpu_key_of(run), workload = workload_of(run);
    auto at = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return g.bench_version == run.bench_version && g.cpu_key == cpu && g.workload == workload;
    });
    if (at == groups.end()) {
      groups.push_back({run.bench_version, cpu, workload, {}});
      at = groups.end() - 1;
    }
    at->runs.push_back(&run);
  }
  for (const Group& group : groups) print_run_report(group.cpu_key, group.bench_version, group.runs, out);
  return out;
}

// Only a failure to find the executable's folder is returned as an error; a missing or unreadable
// runs folder yields the "Keine lesbaren Laeufe" text and success.
Status run_report_command() {
  auto folder = executable_folder();
  if (!folder.ok()) return folder.fehler_wert();
  std::string text = multi_run_report_text(folder.wert() / "runs");
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace quorvalen
