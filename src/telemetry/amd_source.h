// AMD cards read from the amdgpu driver's sysfs files. Two readout chains, tried in order:
// the driver's hwmon sensors and, failing that, the current DPM clock level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "telemetry/linux/drm_cards.h"
#include "telemetry/telemetry_sample.h"

namespace quorvalen {

enum class AmdChainKind { hwmon = 0, dpm = 1 };
inline constexpr AmdChainKind AMD_CHAIN_ORDER[] = {AmdChainKind::hwmon, AmdChainKind::dpm};

// Key and marker text of a chain: "hwmon", "dpm".
const char* amd_chain_name(AmdChainKind kind);

// One readout of a chain on one adapter.
struct AmdChainOutcome {
  enum class Result { missing, code, empty, values };
  Result result = Result::missing;
  int code = 0;  // errno of the failed read
  std::optional<double> clock_mhz, temp_c, power_w, power_limit_w;
  std::string label;
};

struct ProbeOutcome {
  AmdChainKind kind;
  int32_t adapter;
  std::string text;  // "fehlt", an errno in decimal, "leer" or "werte"
};

struct AmdSource {
  std::optional<AmdChainKind> kind;  // chosen chain
  int32_t adapter = -1;              // and the adapter it worked on
  std::vector<MissingValue> notes;   // (chain, outcomes joined by ",") when none worked
};

struct AmdCard {
  std::vector<int32_t> adapters;          // DRM card numbers, each once, in the order found
  std::vector<std::string> adapter_dirs;  // their sysfs device folders
  std::string name;
  int32_t bus = 0, device = 0, function = 0;
  AmdSource source;
  std::vector<ProbeOutcome> probes;  // what choosing the source saw
};

struct AmdFailure {
  std::string step;
  std::optional<int32_t> code;
  std::optional<std::string> detail;
  std::vector<std::string> listing;
};

struct AmdUsable {
  std::vector<AmdCard> cards;  // at least one
};

using AmdPart = std::variant<AmdUsable, AmdFailure>;

struct AmdSysfsRoots {
  std::string drm = DRM_SYSFS_ROOT;
  std::string modules = MODULE_SYSFS_ROOT;
};

inline constexpr const char* AMD_STEP_DRIVER = "amdgpu laden";
inline constexpr const char* AMD_STEP_LISTING = "Kartenliste durchsehen";

// Finds the amdgpu cards, chooses each card's chain and notes a chain trace when the choice
// took more than one attempt.
AmdPart open_amd_part(const AmdSysfsRoots& roots = {});

AmdChainOutcome sample_amd_chain(AmdChainKind kind, const std::string& adapter_dir);

// The reading of one card in a sampler round.
TelemetrySample sample_amd_card(const AmdCard& card);

// Appends the markers of the values a successful chain reading lacks.
void mark_missing_amd_values(AmdChainKind kind, const AmdChainOutcome& outcome, TelemetrySample& sample);

// "leer" when the chain carries the value, else "nicht_in_" and the chain name.
MissingValue mark_missing_value(AmdChainKind kind, const std::string& key);

bool is_amd_adapter(const DrmCard& card);

// The current level line of a pp_dpm_sclk text (the one marked "*").
std::optional<std::string> current_dpm_level(const std::string& text);

// key=text pairs joined with ";".
std::string join_key_values(const std::vector<MissingValue>& pairs);

}  // namespace quorvalen
