// The embedded display units table (data/units.json): how a value in its base unit is shown.
// A broken table is not reported; values are then shown unconverted.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace quorvalen {

// The "einheiten" object of a units table text, or null when the text is not a usable table.
JsonValue load_units(std::string_view text);

// The embedded table's "einheiten", read on first use.
const JsonValue& UNITS_DATA();

// "38.70 GB/s": value × faktor with stellen decimals and the kuerzel; a unit the table lacks
// is shown with three decimals and its code.
std::string format_unit_value(double value, std::string_view unit, const JsonValue& units);
std::string format_unit_value(double value, std::string_view unit);

}  // namespace quorvalen
