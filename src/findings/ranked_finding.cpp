/*
 * Builds the engine's candidate findings and turns optional, rounded or percent measurements into
 * JSON parameter values, where null stands for an absent value.
 */
#include "findings/ranked_finding.h"

#include <cmath>

#include "findings/tables.h"

namespace quorvalen {

RankedFinding ranked_finding(std::string code, JsonValue::Object params, double weight, bool contends,
                             std::uint8_t rank) {
  RankedFinding candidate;
  // The severity is looked up while `code` still holds the text; it is moved into the finding only
  // on the next line, so swapping these two lines would look up a moved-from string.
  candidate.finding.severity = finding_severity(code);
  candidate.finding.code = std::move(code);
  candidate.finding.params = JsonValue::object(std::move(params));
  candidate.weight = weight;
  candidate.contends = contends;
  candidate.rank = rank;
  return candidate;
}

JsonValue rounded(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  // float_number turns a result that is not finite into null.
  return JsonValue::float_number(std::round(value * scale) / scale);
}

// Example: 0.1234 gives round(123.4) = 123, then 12.3.
JsonValue percent_one_decimal(double fraction) { return JsonValue::float_number(std::round(fraction * 1000.0) / 10.0); }

JsonValue optional_unsigned(const std::optional<std::uint64_t>& value) {
  return value ? JsonValue::unsigned_number(*value) : JsonValue::null();
}

JsonValue optional_signed(const std::optional<std::int32_t>& value) {
  return value ? JsonValue::signed_number(*value) : JsonValue::null();
}

JsonValue optional_float(const std::optional<double>& value) {
  return value ? JsonValue::float_number(*value) : JsonValue::null();
}

JsonValue optional_text(const std::optional<std::string>& value) {
  return value ? JsonValue::string(*value) : JsonValue::null();
}

// A known model wins; otherwise the kind code, e.g. "storage", is stored for the display to
// translate.
JsonValue device_parameter(const std::optional<std::string>& model, const char* kind_code) {
  return JsonValue::string(model ? *model : std::string(kind_code));
}

}  // namespace quorvalen
