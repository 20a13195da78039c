/*
 * Formats a number for display from an embedded units table. A unit's entry may give a factor, a
 * decimal count and a short label, which otherwise default to 1, 2 and the unit code itself. The
 * table is read once. When the text cannot be parsed or has no "einheiten", the table becomes a
 * null value.
 */
#include "score/units_data.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "findings/table_text.h"
#include "plattform/embedded.h"

namespace quorvalen {
namespace {

// More decimals than this show nothing a double can hold; the cap keeps the precision an int.
constexpr std::uint64_t MAX_DECIMALS = 1100;

std::string fixed(double value, std::uint64_t decimals) {
  // The decimals are capped so the cast to int cannot overflow; fixed(38.7, 2) gives "38.70".
  int precision = static_cast<int>(std::min(decimals, MAX_DECIMALS));
  // Room for the 309 integer digits of the largest double, sign, point and the decimals.
  std::vector<char> buffer(320 + static_cast<std::size_t>(precision));
  auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
  return std::string(buffer.data(), written.ptr);
}

}  // namespace

JsonValue load_units(std::string_view text) {
  JsonResult<JsonValue> parsed = parse_table_text(text);
  if (!parsed) return JsonValue::null();
  const JsonValue* units = parsed.value().find("einheiten");
  return units ? *units : JsonValue::null();
}

const JsonValue& UNITS_DATA() {
  static const JsonValue units = load_units(embedded_file("data/units.json").value_or(""));
  return units;
}

std::string format_unit_value(double value, std::string_view unit, const JsonValue& units) {
  const JsonValue* entry = units.find(unit);
  // A unit the table lacks is shown with three decimals and its own code.
  if (entry == nullptr) return fixed(value, 3) + " " + std::string(unit);
  double faktor = 1.0;
  std::uint64_t stellen = 2;
  std::string kuerzel(unit);
  if (const JsonValue* f = entry->find("faktor")) {
    // Any numeric kind is accepted as the factor; any other kind keeps 1.0.
    switch (f->kind()) {
      case JsonValue::Kind::Unsigned: faktor = static_cast<double>(f->as_unsigned()); break;
      case JsonValue::Kind::Signed: faktor = static_cast<double>(f->as_signed()); break;
      case JsonValue::Kind::Float: faktor = f->as_float(); break;
      default: break;
    }
  }
  // Only an unsigned "stellen" counts; a negative or fractional one keeps 2. An entry with faktor
  // 1000, stellen 1 and kuerzel "ms" formats 0.5 as "500.0 ms".
  if (const JsonValue* s = entry->find("stellen"); s && s->kind() == JsonValue::Kind::Unsigned) {
    stellen = s->as_unsigned();
  }
  if (const JsonValue* k = entry->find("kuerzel"); k && k->kind() == JsonValue::Kind::String) {
    kuerzel = k->as_string();
  }
  return fixed(value * faktor, stellen) + " " + kuerzel;
}

std::string format_unit_value(double value, std::string_view unit) {
  return format_unit_value(value, unit, UNITS_DATA());
}

}  // namespace quorvalen
