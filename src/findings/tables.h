// The embedded limits and findings tables (data/limits.json, data/findings.json), each
// parsed once on first use into a generic value and read by key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

// Parse a copy of the table text; the error is the whole message the program ends with.
Ergebnis<JsonValue> load_limits(std::string_view text);
Ergebnis<JsonValue> load_findings_texts(std::string_view text);

// The embedded tables; a broken one ends the program with the message of its loader.
const JsonValue& LIMITS_DATA();
const JsonValue& FINDINGS_DATA();

// "findings" / code / "severity" when that is a text, otherwise "warn".
std::string finding_severity(std::string_view code, const JsonValue& findings_table);
std::string finding_severity(std::string_view code);

// A number of "cores" / kernel key / field in the limits table (integers count as numbers);
// anything else is absent.
std::optional<double> kernel_limit(std::string_view kernel_key, std::string_view field, const JsonValue& limits_table);
std::optional<double> kernel_limit(std::string_view kernel_key, std::string_view field);

}  // namespace quorvalen
