/*
 * Checks the sensors of this machine on the console. It first gathers diagnosis lines: graphics
 * cards found through a full hardware detection, the vendor telemetry libraries, an Intel line,
 * and a clock probe check. The clock probe check pins a probe to a loaded core and to an idle core
 * and confirms the pinning through global hit and miss counters. It then records ten seconds of
 * idle telemetry into a scratch run record and prints its summary. The vendor libraries stay open
 * from the diagnosis through the clock probe and are closed before the lines are printed.
 */
#include "report/sensor_check.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "normalize/normalizer.h"
#include "plattform/affinity.h"
#include "plattform/thread.h"
#include "run_record/run.h"
#include "sysinfo/cpu_topology.h"
#include "sysinfo/detect_hardware.h"
#include "telemetry/linux/cpufreq.h"
#include "telemetry/no_source_vendors.h"
#include "telemetry/sampler.h"
#include "telemetry/sensor_diagnosis.h"
#include "util/text_format.h"
#include "util/time_text.h"

namespace quorvalen {
namespace {

// Where the target load leaves its result, so the compiler keeps the work.
volatile uint64_t LOAD_SINK = 0;

std::string whole_or_dash(std::optional<double> value) { return value ? fixed_decimals(*value, 0) : "-"; }

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string gpu_name(const Gpu& gpu) { return gpu.model_raw.value_or(gpu.model.value_or("")); }

struct ProbeCore {
  uint16_t group;
  uint32_t processor;
  std::string class_name;
};

// The class of a core group; a group that only splits by cache holds the first class.
std::string class_name_of(const CoreGroup& group) {
  const std::string& name = group.name;
  // Known class names pass through unchanged. Any other name counts as "p-kerne".
  if (name == "p-kerne" || name == "e-kerne" || name == "lpe-kerne" || name.rfind("klasse", 0) == 0) return name;
  return "p-kerne";
}

std::vector<ProbeCore> physical_cores(const CpuTopology& topology) {
  std::vector<ProbeCore> cores;
  for (const CoreGroup& group : topology) {
    for (uint64_t mask : group.cores) {
      // Each mask is one physical core. Its lowest set bit is the core's first logical processor;
      // for example, mask 0b1100 gives processor 2.
      if (mask == 0) continue;
      cores.push_back({group.group, static_cast<uint32_t>(__builtin_ctzll(mask)), class_name_of(group)});
    }
  }
  return cores;
}

struct PinnedProbe {
  std::optional<double> mhz;
  bool bound;  // ran on its target: the hit count rose and the miss count did not
};

PinnedProbe pinned_probe(ProbeTarget target) {
  // The counters are read before the probe, so a rise can only come from this probe.
  uint64_t hits = PROBE_PIN_HITS.load(), misses = PROBE_PIN_MISSES.load();
  PinnedProbe probe;
  probe.mhz = probe_clock_on_cpu(target);
  probe.bound = PROBE_PIN_HITS.load() > hits && PROBE_PIN_MISSES.load() == misses;
  return probe;
}

std::string mhz_or_none(std::optional<double> mhz) { return mhz ? fixed_decimals(*mhz, 0) + " MHz" : "kein Wert"; }
const char* binding_word(bool bound) { return bound ? "hat gegriffen" : "hat NICHT gegriffen"; }

void clock_probe_check(std::vector<std::string>& lines) {
  lines.push_back("");
  lines.push_back("Zielwechsel des Sammlers, Nachweis:");
  std::vector<ProbeCore> cores = physical_cores(detect_cpu_topology());
  if (cores.empty()) {
    lines.push_back("  keine Kerngruppe erkannt — nicht pruefbar.");
    return;
  }
  // The first core found is the target and carries the load.
  const ProbeCore& target = cores.front();
  lines.push_back("  Ziel ist Gruppe " + std::to_string(target.group) + ", Prozessor " +
                  std::to_string(target.processor) + " (" + target.class_name +
                  "), dort laeuft waehrend der Probe Last.");
  ProbeTarget where{target.group, target.processor};
  std::atomic<bool> stop{false};
  std::thread load = start_thread("quorvalen-zielprobe", [&stop, where] { run_target_load(stop, where); });
  // Gives the load thread time to start and occupy the target before the probe reads its clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  PinnedProbe loaded = pinned_probe(where);
  // The load is stopped and joined before the idle probe runs.
  stop.store(true);
  load.join();
  lines.push_back("  unter Last, gebunden: " + mhz_or_none(loaded.mhz) + " (Bindung " + binding_word(loaded.bound) +
                  ")");
  bool all_bound = loaded.bound;

  const ProbeCore* other = nullptr;
  // The counter-probe core is another processor in the same group as the target.
  for (const ProbeCore& core : cores) {
    if (core.group == target.group && core.processor != target.processor) {
      other = &core;
      break;
    }
  }
  if (other == nullptr) {
    lines.push_back(
        "  keine zweite Kerngruppe: die Gegenprobe im Leerlauf entfaellt, und dann sagt der Vergleich "
        "nichts. Die Bindung selbst ist oben trotzdem nachgewiesen.");
  } else {
    PinnedProbe idle = pinned_probe({other->group, other->processor});
    all_bound = all_bound && idle.bound;
    lines.push_back("  im Leerlauf, gebunden auf Gruppe " + std::to_string(other->group) + ", Prozessor " +
                    std::to_string(other->processor) + " (" + other->class_name + "): " + mhz_or_none(idle.mhz) +
                    " (Bindung " + binding_word(idle.bound) + ")");
  }

  // The cpufreq number is group × 64 + processor, one 64-bit mask per group. For example, group 1
  // processor 3 reads CPU 67.
  auto os = read_cpu_mhz_cpufreq(static_cast<uint32_t>(target.group) * 64 + target.processor);
  if (!os) {
    lines.push_back("  Linux meldet keinen Takt.");
  } else if (os->current_mhz == os->max_mhz) {
    lines.push_back("  Linux meldet CurrentMhz " + fixed_decimals(os->current_mhz, 0) + " = MaxMhz " +
                    fixed_decimals(os->max_mhz, 0) + ", MhzLimit " + fixed_decimals(os->limit_mhz, 0) +
                    " — das ist der NOMINALTAKT, keine Ablesung.");
  } else {
    // A max of 0 gives NaN instead of dividing by zero.
    double share = os->max_mhz > 0 ? os->current_mhz / os->max_mhz * 100 : std::nan("");
    lines.push_back("  Linux meldet CurrentMhz " + fixed_decimals(os->current_mhz, 0) + ", MaxMhz " +
                    fixed_decimals(os->max_mhz, 0) + ", MhzLimit " + fixed_decimals(os->limit_mhz, 0) +
                    " — CurrentMhz ist " + fixed_decimals(share, 1) +
                    " % von MaxMhz. Genau gleich sind sie nicht, also greift die Nominalprobe hier nicht; ob die "
                    "Reihe trotzdem stillsteht, entscheidet im Lauf `gelesener_takt_ist_konstant`.");
  }
  // One miss in either probe marks the whole check as failed.
  if (!all_bound) {
    lines.push_back(
        "  FEHLER: die Probe lief auf einem anderen Prozessor als dem gewuenschten. Im Lauf gibt es dafuer "
        "keinen gemessenen Takt statt eines, der einen fremden Kern beschreibt.");
  } else {
    lines.push_back(
        "  Was das beweist: die Bindung greift, und die Probe liefert auf dem Kern, an den sie gebunden "
        "ist, einen Wert. Dass beide Zahlen aehnlich sind, ist kein Fehler — die Probe rechnet selbst auf "
        "dem Kern, den sie misst, und weckt ihn damit auf. Ein wirklich unbeschaeftigter Kern ist so nicht "
        "messbar.");
  }
}

void append_gpu_source(std::string& out, const TelemetrySource& source, uint32_t samples) {
  out += "  " + source.device.value_or("Grafikkarte") + " (" + source.source.value_or("-") + ")\n";
  if (source.clock_mhz) out += "    Takt        " + format_series_row(*source.clock_mhz, "MHz") + "\n";
  if (source.temp_c) {
    out += "    Temperatur  " + format_series_row(*source.temp_c, "Grad");
    if (source.temp_threshold_c) out += " (drosselt ab " + fixed_decimals(*source.temp_threshold_c, 0) + ")";
    out += "\n";
  }
  // Seconds above the threshold are shown only when a threshold is known and the count is
  // positive.
  if (source.temp_threshold_c && source.seconds_above_temp_threshold.value_or(0) > 0) {
    out += "    " + std::to_string(*source.seconds_above_temp_threshold) + " s an oder ueber der Schwelle\n";
  }
  if (source.power_w) {
    out += "    Leistung    " + format_series_row(*source.power_w, "W");
    if (source.power_w->limit) out += " von " + fixed_decimals(*source.power_w->limit, 0) + " W";
    out += "\n";
  }
  if (!source.throttle_reasons.empty()) {
    std::string reasons;
    for (const ThrottleReason& r : source.throttle_reasons) {
      if (!reasons.empty()) reasons += ", ";
      // Each reason shows how many of the total samples reported it.
      reasons += r.code + " (" + std::to_string(r.samples) + " von " + std::to_string(samples) + " Proben)";
    }
    out += "    Die Karte meldet: " + reasons + "\n";
  }
}

// No cards are known when the name-cleaning tables fail to load.
std::vector<Gpu> detected_graphics_cards() {
  // A full hardware detection fills a throwaway run record, and only its graphics cards are kept.
  auto normalizer = load_normalizer();
  if (!normalizer) return {};
  Run scratch = new_run_record("", "", started_at_now());
  detect_hardware(scratch, *normalizer);
  return scratch.hardware.gpu;
}

}  // namespace

std::string format_series_row(const Series& series, const std::string& unit) {
  // Produces "start -> end unit  (min a, max b)", with "-" for each missing value.
  return whole_or_dash(series.start) + " -> " + whole_or_dash(series.end) + " " + unit + "  (min " +
         whole_or_dash(series.min) + ", max " + whole_or_dash(series.max) + ")";
}

std::string format_sensor_summary(const Telemetry& telemetry) {
  std::string out;
  // With no samples, only the temperature note below can appear.
  if (telemetry.samples > 0) {
    out += "\nTelemetrie (" + std::to_string(telemetry.samples) + " Proben, eine je Sekunde):\n";
    if (telemetry.cpu) {
      const TelemetrySource& cpu = *telemetry.cpu;
      if (cpu.clock_measured_mhz)
        out += "  CPU-Takt gemessen      " + format_series_row(*cpu.clock_measured_mhz, "MHz") + "\n";
      if (cpu.clock_mhz) out += "  CPU-Takt laut Linux    " + format_series_row(*cpu.clock_mhz, "MHz") + "\n";
      if (cpu.temp_c) out += "  CPU-Temperatur         " + format_series_row(*cpu.temp_c, "Grad") + "\n";
      std::optional<double> reported = cpu.clock_mhz ? cpu.clock_mhz->max : std::nullopt;
      std::optional<double> measured = cpu.clock_measured_mhz ? cpu.clock_measured_mhz->max : std::nullopt;
      if (reported && measured) {
        // The gap is measured against the measured maximum, with a floor of 1. For example,
        // reported 4000 and measured 3500 give 500/3500 ≈ 14 %, which is at least 10 %, so the
        // note is added.
        double percent = std::fabs(*reported - *measured) / std::max(*measured, 1.0) * 100;
        if (percent >= 10) {
          out += "  Die beiden liegen " + fixed_decimals(percent, 0) +
                 " % auseinander. Gemessen wird die Kette auf\n  dem Kern; was Linux meldet, kommt aus der "
                 "Treiberkette.\n";
        }
      }
    }
    for (const TelemetrySource& source : telemetry.gpu) append_gpu_source(out, source, telemetry.samples);
  }
  // The note is added whenever "cpu.temp" is not in the available list, even when there are no
  // samples.
  bool cpu_temp =
      std::find(telemetry.available.begin(), telemetry.available.end(), "cpu.temp") != telemetry.available.end();
  if (!cpu_temp) {
    out +=
        "  Keine CPU-Temperatur und keine CPU-Leistungsaufnahme: beide stehen in Registern,\n  die nur ein "
        "Kerneltreiber liest. Ob ein Limit greift, zeigt die Durchsatzkurve.\n";
  }
  return out;
}

void run_target_load(const std::atomic<bool>& stop, ProbeTarget target) {
  // Processor numbers of 64 or more do not fit one group mask, so the load then runs unpinned.
  std::optional<AffinityGuard> pinned =
      target.number < 64 ? bind_current_thread(target.group, target.number) : std::nullopt;
  uint64_t x = 1;
  // The stop flag is checked only after every 100000 steps, so stopping waits for the current
  // batch.
  while (!stop.load()) {
    for (int step = 0; step < 100000; ++step) x = x * 6364136223846793005ULL + 1;
    LOAD_SINK = x;
  }
}

bool has_amd_card(const std::vector<Gpu>& gpus) {
  for (const Gpu& gpu : gpus) {
    std::string name = lower_ascii(gpu_name(gpu));
    // A card counts as AMD by its vendor, compared without case, or by "radeon" or "amd" anywhere
    // in its lowercased name.
    if (lower_ascii(gpu.vendor.value_or("")) == "amd" || name.find("radeon") != std::string::npos ||
        name.find("amd") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> unconnected_vendor_line(const std::vector<Gpu>& gpus) {
  std::string names;
  for (const Gpu& gpu : gpus) {
    // Only cards whose lowercased vendor equals the constant's vendor are named. No such card
    // gives no line.
    if (lower_ascii(gpu.vendor.value_or("")) != UNCONNECTED_INTEL.vendor) continue;
    if (!names.empty()) names += ", ";
    names += gpu_name(gpu);
  }
  if (names.empty()) return std::nullopt;
  return "Fuer Intel gibt es im Client keine Telemetriequelle: " + names + ". " + UNCONNECTED_INTEL.explanation +
         " Ein gemessener Lauf traegt dafuer " + unconnected_vendor_code(UNCONNECTED_INTEL) + ".";
}

Status run_sensor_check() {
  std::fputs("Telemetriequellen dieses Rechners:\n\n", stdout);
  std::vector<Gpu> gpus = detected_graphics_cards();

  VendorSources sources;
  GpuVendorLibs libs = open_gpu_vendor_libs(sources);
  std::vector<std::string> lines =
      print_telemetry_diagnosis(libs, has_amd_card(gpus), find_cpu_temperature_sensor(), sources);
  if (auto intel = unconnected_vendor_line(gpus)) lines.push_back(*intel);
  clock_probe_check(lines);
  close_gpu_vendor_libs(libs);
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());

  std::fputs("\nZehn Sekunden messen, im Leerlauf ...\n", stdout);
  // Flushed before the ten-second wait so the notice shows while sampling runs.
  std::fflush(stdout);
  TelemetryHandle handle = start_telemetry();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  // A scratch record gives stop_telemetry's result a Telemetry to land in for formatting.
  Run scratch = new_run_record("", "", started_at_now());
  scratch.telemetry = stop_telemetry(std::move(handle));

  std::fputs(format_sensor_summary(scratch.telemetry).c_str(), stdout);
  std::fputs(
      "\nDie Zahlen oben sind Leerlaufwerte und sagen nichts ueber die Leistung. Worauf es\nhier ankommt: dass "
      "ueberhaupt welche dastehen, und welche fehlen.\n",
      stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace quorvalen
