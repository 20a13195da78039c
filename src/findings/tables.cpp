/*
 * Loads the two embedded JSON tables and answers lookups against them. load_table parses the text
 * and prefixes any parse failure with a file-specific message. table_or_fatal ends the program on
 * that message. LIMITS_DATA and FINDINGS_DATA each keep their tree in a function-local static. The
 * lookup helpers walk fixed key paths and fall back to a default or absent value when any step is
 * missing.
 */
#include "findings/tables.h"

#include "findings/table_text.h"
#include "plattform/embedded.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

Ergebnis<JsonValue> load_table(std::string_view text, const std::string& failure_prefix) {
  JsonResult<JsonValue> parsed = parse_table_text(text);
  // The prefix names the file, and full_text adds the position when the error has one.
  if (!parsed) return fehler(failure_prefix + ": " + parsed.error().full_text());
  // Assigned into a held value: moving a tree into a fresh result trips a false GCC 12 warning.
  Ergebnis<JsonValue> table{JsonValue()};
  table.wert() = std::move(parsed).value();
  return table;
}

JsonValue table_or_fatal(Ergebnis<JsonValue> loaded) {
  // A failed load ends the program here, so the returned tree is always a parsed table.
  if (!loaded) fatal_error(loaded.fehler());
  return std::move(loaded).wert();
}

// Integers of either sign are widened to double; strings, booleans, null and missing keys give no
// number.
std::optional<double> number_of(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  switch (value->kind()) {
    case JsonValue::Kind::Unsigned: return static_cast<double>(value->as_unsigned());
    case JsonValue::Kind::Signed: return static_cast<double>(value->as_signed());
    case JsonValue::Kind::Float: return value->as_float();
    default: return std::nullopt;
  }
}

}  // namespace

Ergebnis<JsonValue> load_limits(std::string_view text) {
  return load_table(text, "data/limits.json laesst sich nicht lesen");
}

Ergebnis<JsonValue> load_findings_texts(std::string_view text) {
  return load_table(text,
                    "data/findings.json laesst sich nicht lesen — die Datei ist einkompiliert, "
                    "das kann nur ein Tippfehler in ihr sein");
}

const JsonValue& LIMITS_DATA() {
  // The static is initialised once on the first call; later calls return the same tree without
  // parsing again.
  static const JsonValue table = table_or_fatal(load_limits(embedded_file("data/limits.json").value_or("")));
  return table;
}

const JsonValue& FINDINGS_DATA() {
  static const JsonValue table = table_or_fatal(load_findings_texts(embedded_file("data/findings.json").value_or("")));
  return table;
}

std::string finding_severity(std::string_view code, const JsonValue& findings_table) {
  const JsonValue* findings = findings_table.find("findings");
  const JsonValue* entry = findings ? findings->find(code) : nullptr;
  const JsonValue* severity = entry ? entry->find("severity") : nullptr;
  if (severity && severity->kind() == JsonValue::Kind::String) return severity->as_string();
  // An unknown code, or a severity that is not text, falls back to "warn".
  return "warn";
}

std::string finding_severity(std::string_view code) { return finding_severity(code, FINDINGS_DATA()); }

std::optional<double> kernel_limit(std::string_view kernel_key, std::string_view field, const JsonValue& limits_table) {
  const JsonValue* cores = limits_table.find("cores");
  const JsonValue* entry = cores ? cores->find(kernel_key) : nullptr;
  // A missing "cores" entry, kernel or field all end as a null pointer, which number_of turns into
  // absent.
  return number_of(entry ? entry->find(field) : nullptr);
}

std::optional<double> kernel_limit(std::string_view kernel_key, std::string_view field) {
  return kernel_limit(kernel_key, field, LIMITS_DATA());
}

}  // namespace quorvalen
