/*
 * Builds the sensor check's report as a list of text lines: an NVIDIA section, then an AMD
 * section, then one CPU line, each appended to the same vector in the order
 * print_telemetry_diagnosis calls them. The NVIDIA part says whether the library is loaded, takes
 * one live reading for all devices and pairs them by index. It prints each missing value with the
 * reason NVML gave for it. The AMD part either explains why opening failed, or goes through each
 * card's probes chain by chain, shows raw sysfs values next to each probe that opened its file,
 * and samples the chosen chain once more. whole_with_unit turns optional numbers into rounded
 * whole values, and all three sections use it.
 */
#include "telemetry/sensor_diagnosis.h"

#include <cstdio>
#include <cstring>

#include "telemetry/linux/drm_cards.h"
#include "telemetry/linux/sysfs_value.h"

namespace quorvalen {
namespace {

// The separator goes in only once the text so far is non-empty. {"a", "b"} with ", " gives "a, b",
// but a leading empty part adds no separator: {"", "b"} gives "b".
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Codes of zero or below are never passed to strerrorname_np. A code it has no symbolic name for
// also ends up with the German fallback text.
std::string errno_name(int code) {
  const char* name = code > 0 ? strerrorname_np(code) : nullptr;
  return name ? name : "unbekannter Fehlercode";
}

// Without an open NVIDIA part, the library is loaded once more only to tell two cases apart: the
// library exists but yields no card, or the library is not there at all. Only the truth of the
// load result is used.
void nvidia_block(const GpuVendorLibs& libs, const VendorSources& sources, std::vector<std::string>& out) {
  const std::string& library = sources.nvml_library;
  if (!libs.nvidia) {
    if (VendorLibrary::load(library)) {
      out.push_back(library +
                    " ist da, liefert aber keine Karte. Entweder ist keine NVIDIA-Karte eingebaut, "
                    "oder nvmlInit_v2 ist gescheitert.");
    } else {
      out.push_back(library + " nicht gefunden — keine NVIDIA-Karte oder kein NVIDIA-Treiber. Das ist kein Fehler.");
    }
    return;
  }
  const NvidiaPart& part = *libs.nvidia;
  out.push_back(library + " geladen, " + std::to_string(part.devices.size()) + " Karte(n):");
  // One call reads every device. Reading i belongs to device i, and a device with no matching
  // reading gets only its name line.
  std::vector<TelemetrySample> readings = sample_nvml_device(part);
  for (size_t i = 0; i < part.devices.size(); ++i) {
    const NvmlDevice& device = part.devices[i];
    out.push_back("  " + device.name +
                  (device.temp_threshold_c ? ", drosselt ab " + whole_with_unit(device.temp_threshold_c, "Grad")
                                           : ", keine Drosselschwelle gemeldet"));
    if (i >= readings.size()) continue;
    const TelemetrySample& r = readings[i];
    out.push_back("    NVIDIA, Quelle nvml: Takt " + whole_with_unit(r.clock_mhz, "MHz") + ", Temperatur " +
                  whole_with_unit(r.temp_c, "Grad") + ", Leistung " + whole_with_unit(r.power_w, "W") + ", Grenze " +
                  whole_with_unit(r.power_limit_w, "W") + ", Drosselgrund " +
                  (r.throttle.empty() ? "-" : joined(r.throttle, ", ")));
    // A reading with nothing missing ends with the value line. Otherwise the markers are printed
    // twice: once as an explanation and once in the form the run record uses.
    if (r.missing.empty()) continue;
    std::string markers = join_key_values(r.missing);
    out.push_back(
        "    Was fehlt, fehlt mit Grund (NVML-Rueckgabewert je Wert, \"fehlt\" = Einstiegspunkt nicht in "
        "dieser Bibliothek): " +
        markers);
    // Only clock, temperature and power decide between the two notes, as in has_value in the
    // summary. A card with only a power limit or throttle reasons still counts as giving no value.
    if (r.clock_mhz || r.temp_c || r.power_w) {
      out.push_back("    Im Lauf steht dafuer gpu.no_value:nvidia:" + markers +
                    " — auf Kepler und Maxwell ist das der Normalfall und kein Mangel.");
    } else {
      out.push_back("    FEHLER: diese Karte liefert keinen einzigen Wert. Im Lauf steht dafuer gpu.no_source:nvidia:" +
                    markers + ".");
    }
  }
}

// A failed driver step gives a single line, which is an error only when the detection saw an AMD
// card. Any later step also gets its name, an optional return code with its errno name, an
// optional detail and the device listing copied as is. The closing hint is added only when there
// is a listing and an AMD card was detected.
void amd_failure_block(const AmdFailure& failure, bool amd_card, std::vector<std::string>& out) {
  if (failure.step == AMD_STEP_DRIVER) {
    out.push_back(amd_card ? "FEHLER: eine AMD-Karte ist eingebaut, aber der Treiber amdgpu ist nicht geladen. Ohne "
                             "ihn gibt es fuer diese Karte keine Telemetrie."
                           : "amdgpu nicht gefunden — keine AMD-Karte oder kein AMD-Treiber. Das ist kein Fehler.");
    return;
  }
  out.push_back(amd_card ? "FEHLER: amdgpu ist geladen und eine AMD-Karte ist eingebaut, aber amdgpu liefert keine."
                         : "amdgpu ist geladen, liefert aber keine Karte — und in der Geraeteliste steht auch keine "
                           "AMD-Karte. Das ist kein Fehler.");
  std::string step = "  " + failure.step + " ist gescheitert";
  if (failure.code) step += ", Rueckgabewert " + std::to_string(*failure.code) + " (" + errno_name(*failure.code) + ")";
  if (failure.detail) step += " — " + *failure.detail;
  out.push_back(step);
  out.insert(out.end(), failure.listing.begin(), failure.listing.end());
  if (failure.listing.empty() || !amd_card) return;
  out.push_back(
      "  Wenn die Liste oben die Karte nicht am Treiber amdgpu zeigt, gibt es fuer sie keine Telemetrie. "
      "Der Lauf traegt das: telemetry.available fuehrt gpu.telemetry_incomplete, und die "
      "Gueltigkeitskennzeichen aus E-03 duerfen fuer diese Karte nicht „unauffaellig“ heissen.");
}

// Any kind other than hwmon is described as the DPM chain.
const char* chain_long_name(AmdChainKind kind) {
  return kind == AmdChainKind::hwmon ? "hwmon des Treibers, freq1_input/temp1_input/power1_average"
                                     : "DPM-Stufen, pp_dpm_sclk";
}

// Missing or unreadable values show as "-". Values are printed unscaled, so the caller's text
// carries the raw sysfs units (Hz, milli-degrees, microwatts).
std::string raw_value(const std::string& path) {
  auto value = read_sysfs_number(path).value;
  return value ? std::to_string(*value) : "-";
}

// Both chains show gpu_busy_percent. The DPM chain also shows the current level that
// current_dpm_level picks out of pp_dpm_sclk. The hwmon chain first needs the device's hwmon
// directory and says so when there is none.
std::string raw_reading(AmdChainKind kind, const std::string& dir) {
  std::string busy = raw_value(dir + "/gpu_busy_percent");
  if (kind == AmdChainKind::dpm) {
    std::optional<std::string> level;
    if (auto text = read_sysfs_file(dir + "/pp_dpm_sclk").text) level = current_dpm_level(*text);
    std::string current = level.value_or("-");
    return "            roh: pp_dpm_sclk \"" + current + "\", Auslastung " + busy + " %.";
  }
  auto hwmon = device_hwmon_dir(dir);
  if (!hwmon) return "            roh: kein hwmon-Ordner.";
  std::string h = *hwmon + "/";
  return "            roh: freq1_input " + raw_value(h + "freq1_input") + " Hz, temp1_input " +
         raw_value(h + "temp1_input") + ", temp2_input " + raw_value(h + "temp2_input") + " m-Grad, power1_average " +
         raw_value(h + "power1_average") + ", power1_input " + raw_value(h + "power1_input") + ", power1_cap " +
         raw_value(h + "power1_cap") + " uW, Auslastung " + busy + " %.";
}

// "fehlt", "leer" and "werte" are fixed markers. Every other marker text goes through std::stoi as
// a decimal return code, so it must be a number.
std::string outcome_line(const ProbeOutcome& probe) {
  if (probe.text == "fehlt") return "Datei fehlt in dieser Treiberfassung";
  if (probe.text == "leer") return "gelesen, aber keine Zahl im plausiblen Bereich";
  if (probe.text == "werte") return "Werte";
  return probe.text + " (" + errno_name(std::stoi(probe.text)) + ")";
}

// adapters and adapter_dirs are parallel by index, and the first matching entry wins. An adapter
// that is not listed gives the empty string.
std::string adapter_dir(const AmdCard& card, int32_t adapter) {
  for (size_t i = 0; i < card.adapters.size(); ++i) {
    if (card.adapters[i] == adapter) return card.adapter_dirs[i];
  }
  return {};
}

// Prints at least two lowercase hex digits, as PCI addresses are written: 3 gives "03", 26 gives
// "1a".
std::string hex2(int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(value));
  return buffer;
}

// Chains are shown in AMD_CHAIN_ORDER. A chain with no probe at all is reported as not asked. Then
// the card's chosen chain is sampled again on its chosen adapter, so the printed values and
// missing markers are live, not those from opening.
void amd_card_block(const AmdCard& card, std::vector<std::string>& out) {
  std::vector<std::string> indices;
  for (int32_t adapter : card.adapters) indices.push_back(std::to_string(adapter));
  out.push_back("      Sensoren von " + card.name + " — " + std::to_string(card.adapters.size()) +
                " Adaptereintrag/-eintraege: " + joined(indices, ", "));
  for (AmdChainKind kind : AMD_CHAIN_ORDER) {
    bool asked = false;
    // A chain counts as asked as soon as any probe of this card belongs to it.
    for (const ProbeOutcome& probe : card.probes) asked = asked || probe.kind == kind;
    if (!asked) {
      out.push_back(std::string("      ") + chain_long_name(kind) +
                    ": nicht gefragt — eine fruehere Kette hatte Werte.");
      continue;
    }
    out.push_back(std::string("      ") + chain_long_name(kind) + ":");
    for (const ProbeOutcome& probe : card.probes) {
      if (probe.kind != kind) continue;
      out.push_back("        [" + std::to_string(probe.adapter) + "] " + outcome_line(probe));
      // Raw values are shown only for probes that got as far as reading the file. Probes that
      // ended in a return code or a missing file have nothing to show.
      if (probe.text == "leer" || probe.text == "werte")
        out.push_back(raw_reading(kind, adapter_dir(card, probe.adapter)));
    }
  }
  // No chosen chain means every probe of every chain failed. The notes already collected in the
  // card's source give the marker text.
  if (!card.source.kind) {
    out.push_back("      FEHLER: fuer " + card.name +
                  " liefert keine der zwei Ketten Werte. Jede Kette ist an jedem "
                  "Adaptereintrag gefragt worden; die Rueckgabewerte stehen darueber. Im Lauf steht dafuer "
                  "gpu.no_source:amd:" +
                  join_key_values(card.source.notes));
    return;
  }
  AmdChainKind kind = *card.source.kind;
  AmdChainOutcome now = sample_amd_chain(kind, adapter_dir(card, card.source.adapter));
  std::string adapter = std::to_string(card.source.adapter);
  // Any result other than values means the chain that worked when opened fails now. The card then
  // gets only the error line.
  if (now.result != AmdChainOutcome::Result::values) {
    out.push_back("      FEHLER: fuer " + card.name + " hat die Kette " + amd_chain_name(kind) + " an Adapter " +
                  adapter +
                  " beim Oeffnen geliefert und antwortet jetzt nicht mehr — siehe ihre Zeile oben. Der Lauf traegt "
                  "dafuer den Rueckgabewert von jetzt, nicht den von damals.");
    return;
  }
  // A scratch sample that only collects the missing markers for the chain's current result.
  TelemetrySample marked;
  mark_missing_amd_values(kind, now, marked);
  std::string markers = join_key_values(marked.missing);
  out.push_back(
      "      Was diese Kette nicht hergibt (\"nicht_in_…\" = die Schnittstelle kennt die Groesse nicht, "
      "\"leer\" = sie kennt sie und hat nichts geliefert): " +
      markers);
  out.push_back("      Im Lauf steht dafuer gpu.no_value:amd:" + markers);
  out.push_back("      AMD: der Lauf nimmt die Kette " + now.label + " an Adapter " + adapter + " — Takt " +
                whole_with_unit(now.clock_mhz, "MHz") + ", Temperatur " + whole_with_unit(now.temp_c, "Grad") +
                ", Leistung " + whole_with_unit(now.power_w, "W"));
}

// AmdPart holds either the failure from opening or the usable cards. Without a failure it is read
// as AmdUsable.
void amd_block(const GpuVendorLibs& libs, bool amd_card, std::vector<std::string>& out) {
  if (const auto* failure = std::get_if<AmdFailure>(&libs.amd)) {
    amd_failure_block(*failure, amd_card, out);
    return;
  }
  const auto& cards = std::get<AmdUsable>(libs.amd).cards;
  out.push_back("amdgpu geladen, " + std::to_string(cards.size()) + " Karte(n):");
  if (cards.empty()) return;
  for (const AmdCard& card : cards) {
    // A card with no adapter entries is shown with adapter -1. The PCI address is bus and device
    // in two-digit hex, then the function in decimal.
    out.push_back("  " + card.name + " (Adapter " + std::to_string(card.adapters.empty() ? -1 : card.adapters[0]) +
                  ", PCI " + hex2(card.bus) + ":" + hex2(card.device) + "." + std::to_string(card.function) + ")");
  }
  bool sensor_labels = false;
  // All header lines come first, then each card's detail block in the same order.
  for (const AmdCard& card : cards) {
    amd_card_block(card, out);
    if (card.source.kind == AmdChainKind::hwmon) sensor_labels = true;
  }
  // The remark about missing throttle data is printed once, however many cards read through hwmon.
  if (sensor_labels) {
    out.push_back(
        "amdgpu meldet weder eine Drosselschwelle noch einen Drosselgrund. Ohne Schwelle gibt es keine Zeit "
        "ueber der Schwelle.");
  }
}

}  // namespace

// "%.0f" rounds to a whole number, so 1234.6 with "MHz" gives "1235 MHz". An absent value gives
// "-" without a unit.
std::string whole_with_unit(std::optional<double> value, const char* unit) {
  if (!value) return "-";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f %s", *value, unit);
  return buffer;
}

std::vector<std::string> print_telemetry_diagnosis(const GpuVendorLibs& libs, bool amd_card,
                                                   const std::optional<CpuTemperatureSensor>& cpu_sensor,
                                                   const VendorSources& sources) {
  std::vector<std::string> out;
  nvidia_block(libs, sources, out);
  amd_block(libs, amd_card, out);
  // A CPU temperature source gives one line with its hwmon label. CPU power is reported as having
  // no source in both branches.
  if (cpu_sensor) {
    out.push_back("CPU-Temperatur: hwmon " + cpu_sensor->label + ". CPU-Leistungsaufnahme: keine Quelle.");
  } else {
    out.push_back(
        "CPU-Temperatur und -Leistungsaufnahme: keine Quelle, und es gibt auch keine ohne Kerneltreiber "
        "(ENTSCHEIDUNGEN.md, 2026-09-13).");
  }
  return out;
}

}  // namespace quorvalen
