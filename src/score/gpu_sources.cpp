/*
 * Links a run's GPU sensor sources to the hardware list's cards, reports measured cards that lack
 * sensor data, and picks one clock check result. assign_gpu_sources writes gpu_index by
 * lower-cased name matching. add_coverage_codes then counts a card as covered only through those
 * indices, so it must run afterwards. gpu_clock_check looks only at the clock series, rated clock
 * and offset of each source.
 */
#include "score/gpu_sources.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "util/unicode_lower.h"

namespace quorvalen {
namespace {

// The one row of vendors that have no connected sensor source.
constexpr const char* NO_SOURCE_VENDOR = "intel";
constexpr const char* NO_SOURCE_REASON = "keine_angebundene_quelle";

// Only clock, temperature or power series count; a source with just a measured clock, thresholds
// or throttle reasons is treated as having no data.
bool has_data(const TelemetrySource& source) { return source.clock_mhz || source.temp_c || source.power_w; }

// ASCII-only case folding with an exact length of 5: "Intel" and "INTEL" match, "Intel Corp" does
// not.
bool is_intel(const std::optional<std::string>& vendor) {
  if (!vendor || vendor->size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = (*vendor)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != NO_SOURCE_VENDOR[i]) return false;
  }
  return true;
}

void append_once(std::vector<std::string>& list, const std::string& code) {
  if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
}

// Uses the highest reported clock, rounded: a max of 1950.6 gives 1951. Absent when the max is
// missing, not finite or not above 0; values past the uint32 range clamp to its maximum.
std::optional<std::uint32_t> observed_clock(const TelemetrySource& source) {
  if (!source.clock_mhz || !source.clock_mhz->max) return std::nullopt;
  double max = *source.clock_mhz->max;
  if (!std::isfinite(max) || max <= 0.0) return std::nullopt;
  double whole = std::round(max);
  return whole >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(whole);
}

}  // namespace

void assign_gpu_sources(std::vector<TelemetrySource>& sources, const std::vector<Gpu>& cards) {
  std::vector<std::string> card_names;
  for (const Gpu& card : cards) {
    // A card with neither name still gets an empty entry, so positions in card_names stay the same
    // as in `cards`.
    const std::optional<std::string>& name = card.model_raw ? card.model_raw : card.model;
    card_names.push_back(name ? unicode_lower(*name) : std::string());
  }
  for (TelemetrySource& source : sources) {
    if (!source.device) continue;
    std::string device = unicode_lower(*source.device);
    // An empty device name would be contained in every card name, so it is skipped.
    if (device.empty()) continue;
    std::optional<std::uint32_t> match;
    int matches = 0;
    for (std::size_t i = 0; i < card_names.size(); ++i) {
      const std::string& name = card_names[i];
      if (name.empty()) continue;
      // Either side may contain the other: device "nvidia geforce rtx 4090" matches card name
      // "geforce rtx 4090".
      if (device.find(name) != std::string::npos || name.find(device) != std::string::npos) {
        ++matches;
        match = static_cast<std::uint32_t>(i);
      }
    }
    // Two cards of the same model cannot be told apart by name.
    if (matches == 1) source.gpu_index = match;
  }
}

void add_coverage_codes(Telemetry& telemetry, const std::vector<Gpu>& cards) {
  std::set<std::uint32_t> covered;
  std::size_t unassigned_with_data = 0;
  for (const TelemetrySource& source : telemetry.gpu) {
    if (!has_data(source)) continue;
    if (source.gpu_index) {
      covered.insert(*source.gpu_index);
    } else {
      ++unassigned_with_data;
    }
  }
  std::vector<std::size_t> uncovered;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].measured && !covered.contains(static_cast<std::uint32_t>(i))) uncovered.push_back(i);
  }
  // The code is added only when more measured cards lack a source than there are unassigned
  // sources with data. With 2 uncovered cards and 1 such source it is added; with 1 and 1 it is
  // not.
  if (uncovered.size() > unassigned_with_data) append_once(telemetry.available, "gpu.telemetry_incomplete");
  // However many uncovered Intel cards there are, append_once adds the no-source code only once.
  for (std::size_t i : uncovered) {
    if (is_intel(cards[i].vendor)) {
      append_once(telemetry.available, std::string("gpu.no_source") + ":" + NO_SOURCE_VENDOR + ":" + NO_SOURCE_REASON);
    }
  }
}

std::optional<OverclockPart> gpu_clock_check(const std::vector<TelemetrySource>& sources) {
  std::optional<OverclockPart> candidate;
  for (const TelemetrySource& source : sources) {
    if (!source.rated_clock_mhz && !source.clock_offset_mhz) continue;
    OverclockPart part;
    part.spec_mhz = source.rated_clock_mhz;
    part.observed_mhz = observed_clock(source);
    part.offset_mhz = source.clock_offset_mhz;
    part.tolerance_percent = 0.0;
    // A positive offset decides on its own. Otherwise the observed max is compared with a nonzero
    // rated clock; a rated clock of 0 leaves over_spec at OverclockPart's default.
    if (source.clock_offset_mhz && *source.clock_offset_mhz > 0) {
      part.over_spec = true;
    } else if (part.observed_mhz && source.rated_clock_mhz && *source.rated_clock_mhz != 0) {
      part.over_spec = *part.observed_mhz > *source.rated_clock_mhz;
    }
    if (!candidate) {
      candidate = part;
      continue;
    }
    // An over-spec part replaces a candidate that is not over spec. When both have the same
    // over_spec, a strictly larger offset wins, with a missing offset counted as 0. On a tie the
    // earlier source stays: offsets 100 and then 150, both over spec, select the 150.
    bool newly_over = part.over_spec && !candidate->over_spec;
    bool larger_offset =
        part.over_spec == candidate->over_spec && part.offset_mhz.value_or(0) > candidate->offset_mhz.value_or(0);
    if (newly_over || larger_offset) candidate = part;
  }
  return candidate;
}

}  // namespace quorvalen
