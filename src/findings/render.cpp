/*
 * Turns a finding into its four English display texts by filling templates from the findings
 * table. render_finding builds one RenderContext per finding from the table's template,
 * translation and missing-word entries, then fill_finding_template runs two passes over each
 * template. The first pass resolves bracketed optional parts against the finding's parameters; the
 * second replaces every remaining {name} with the parameter's text. The passes must run in this
 * order, because the first pass still needs the placeholder names that the second pass replaces.
 */
#include "findings/render.h"

#include <cmath>

#include "findings/tables.h"
#include "json/writer.h"

namespace quorvalen {
namespace {

const JsonValue* parameter(const Finding& finding, std::string_view name) { return finding.params.find(name); }

// Pass 1: keeps a bracketed part (without its brackets) only when every placeholder in it
// has a value that is not null.
std::string drop_parts_without_values(std::string_view text, const Finding& finding) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t open = text.find('[', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find(']', open + 1);
    // An unmatched '[' stops the scan; the rest, bracket included, is copied verbatim after the
    // loop.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string_view inner = text.substr(open + 1, close - open - 1);
    bool keep = true;
    // Stops at the first missing or null value; a bracket with no placeholders is always kept.
    // Example: "[ at {temp} °C]" with temp null vanishes, with temp 41 it leaves " at {temp} °C"
    // for pass 2.
    for (std::size_t at = 0; keep;) {
      std::size_t brace = inner.find('{', at);
      if (brace == std::string_view::npos) break;
      std::size_t end = inner.find('}', brace + 1);
      // An unclosed '{' inside a bracket ends the check with keep as it stands.
      if (end == std::string_view::npos) break;
      const JsonValue* value = parameter(finding, inner.substr(brace + 1, end - brace - 1));
      keep = value != nullptr && !value->is_null();
      at = end + 1;
    }
    if (keep) out.append(inner);
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

std::string number_text(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Unsigned: return std::to_string(value.as_unsigned());
    case JsonValue::Kind::Signed: return std::to_string(value.as_signed());
    default: break;
  }
  double d = value.as_float();
  // Whole floats such as 42.0 print as "42"; the 1e15 bound keeps the cast to int64 in range.
  // Fractional and non-finite values go to the JSON float writer instead.
  if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(d));
  }
  std::string out;
  append_json_float(out, d);
  return out;
}

std::string value_text(const RenderContext& context, std::string_view name, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: return context.missing_word;
    case JsonValue::Kind::String: {
      // Translation is looked up first by parameter name, then by value, e.g. device "storage" →
      // the table's English word. A miss or a non-text entry prints the raw value.
      const JsonValue* by_name = context.translations ? context.translations->find(name) : nullptr;
      const JsonValue* text = by_name ? by_name->find(value.as_string()) : nullptr;
      if (text && text->kind() == JsonValue::Kind::String) return text->as_string();
      return value.as_string();
    }
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed:
    case JsonValue::Kind::Float: return number_text(value);
    // Booleans, arrays and objects print as compact JSON.
    default: return write_json(value, JsonLayout::Compact);
  }
}

// Pass 2: replaces each placeholder; one whose name is not among the parameters stays.
std::string replace_placeholders(std::string_view text, const RenderContext& context) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string_view name = text.substr(open + 1, close - open - 1);
    const JsonValue* value = parameter(*context.finding, name);
    if (value == nullptr) {
      // The unknown placeholder is kept with its braces. A known one that is null becomes
      // missing_word.
      out.append(text.substr(open, close - open + 1));
    } else {
      out.append(value_text(context, name, *value));
    }
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string fill_finding_template(const RenderContext& context, std::string_view key) {
  const JsonValue* text = context.templates ? context.templates->find(key) : nullptr;
  // A missing or non-text template gives an empty text rather than no result.
  if (text == nullptr || text->kind() != JsonValue::Kind::String) return "";
  return replace_placeholders(drop_parts_without_values(text->as_string(), *context.finding), context);
}

std::optional<FindingTexts> render_finding(const Finding& finding, const JsonValue& findings_table) {
  const JsonValue* findings = findings_table.find("findings");
  const JsonValue* entry = findings ? findings->find(finding.code) : nullptr;
  // Without an object entry or an "en" entry for the code there are no texts at all.
  if (entry == nullptr || !entry->is_object()) return std::nullopt;
  const JsonValue* templates = entry->find("en");
  if (templates == nullptr) return std::nullopt;

  RenderContext context;
  context.templates = templates;
  context.finding = &finding;
  const JsonValue* werte = findings_table.find("werte");
  context.translations = werte ? werte->find("en") : nullptr;
  const JsonValue* texte = findings_table.find("texte");
  const JsonValue* english = texte ? texte->find("en") : nullptr;
  const JsonValue* word = english ? english->find("unbekannt") : nullptr;
  // When the table has no usable English word, the German fallback is used.
  context.missing_word = word && word->kind() == JsonValue::Kind::String ? word->as_string() : "unbekannt";

  // Arguments follow the field order of FindingTexts: measured, expected, cause, check.
  return FindingTexts{fill_finding_template(context, "measured"), fill_finding_template(context, "expected"),
                      fill_finding_template(context, "cause"), fill_finding_template(context, "check")};
}

std::optional<FindingTexts> render_finding(const Finding& finding) { return render_finding(finding, FINDINGS_DATA()); }

}  // namespace quorvalen
