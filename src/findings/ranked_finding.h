// The engine's working record of one candidate finding, and the parameter values the
// rules put into findings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/value.h"
#include "run_record/finding.h"

namespace quorvalen {

struct RankedFinding {
  Finding finding;
  // Sort key within one rank, higher first.
  double weight = 0.0;
  // False for the environment and inventory findings, which are admitted before all others.
  bool contends = true;
  // 0 environment, 1 hardware deviations, 2 notes on measurement and inventory.
  std::uint8_t rank = 0;
};

// A candidate with the severity the findings table gives for `code`.
RankedFinding ranked_finding(std::string code, JsonValue::Object params, double weight, bool contends,
                             std::uint8_t rank);

// round(value × 10^decimals) ÷ 10^decimals, halves away from zero; a result that is not
// finite is null.
JsonValue rounded(double value, int decimals);
// A fraction as percent with one decimal: round(fraction × 1000) ÷ 10.
JsonValue percent_one_decimal(double fraction);

JsonValue optional_unsigned(const std::optional<std::uint64_t>& value);
JsonValue optional_signed(const std::optional<std::int32_t>& value);
JsonValue optional_float(const std::optional<double>& value);
JsonValue optional_text(const std::optional<std::string>& value);

// The "device" parameter: the cleaned model name, or the kind code the display translates.
JsonValue device_parameter(const std::optional<std::string>& model, const char* kind_code);

}  // namespace quorvalen
