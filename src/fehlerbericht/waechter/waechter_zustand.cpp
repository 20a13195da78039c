/*
 * Keeps a running picture of the watched process by applying one JSON line from the pipe at a time
 * to a WaechterZustand. handle_guard_message parses the line, reads its "t" member to choose the
 * kind, and replaces or appends the matching part of the state. The helpers in the unnamed
 * namespace turn message members into typed values and fall back to absent or empty values instead
 * of failing. Lines that are not a JSON object, carry no text "t", or name an unknown kind leave
 * the state as it was.
 */
#include "fehlerbericht/waechter/waechter_zustand.h"

#include <limits>

#include "json/parse.h"
#include "run_record/run_json.h"

namespace quorvalen {
namespace {

// Only a member of string kind counts; a number or a null under the key gives nothing, just like a
// missing key.
std::optional<std::string> text_member(const JsonValue& message, std::string_view key) {
  const JsonValue* value = message.find(key);
  if (value == nullptr || value->kind() != JsonValue::Kind::String) return std::nullopt;
  return value->as_string();
}

// Accepts all three numeric kinds and widens each one to double; a string, bool, null or missing
// value gives nothing.
std::optional<double> number_value(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  switch (value->kind()) {
    case JsonValue::Kind::Unsigned: return static_cast<double>(value->as_unsigned());
    case JsonValue::Kind::Signed: return static_cast<double>(value->as_signed());
    case JsonValue::Kind::Float: return value->as_float();
    default: return std::nullopt;
  }
}

// A null median (the sender's form of a value that is not a number) keeps its entry, as NaN.
std::vector<Messwert> read_measured(const JsonValue& list) {
  // All or nothing: a non-array gives an empty list, and so does any element that fails to read,
  // so earlier good entries are dropped.
  if (!list.is_array()) return {};
  std::vector<Messwert> measured;
  for (const JsonValue& element : list.as_array()) {
    const JsonValue* median = element.find("median");
    bool null_median = median != nullptr && median->is_null();
    JsonValue entry = element;
    // The element reader needs a number, so a null median is read as 0 here and turned into NaN
    // after the read.
    if (null_median) entry.set("median", JsonValue::unsigned_number(0));
    auto read = read_value_as<Messwert>(entry);
    if (!read.ok()) return {};
    Messwert value = read.value();
    if (null_median) value.median = std::numeric_limits<double>::quiet_NaN();
    measured.push_back(std::move(value));
  }
  return measured;
}

std::vector<GeraetTelemetrie> read_telemetry(const JsonValue& list) {
  auto read = read_value_as<std::vector<GeraetTelemetrie>>(list);
  // A non-array or an unreadable list gives an empty list, which still replaces the previous
  // telemetry.
  if (!list.is_array() || !read.ok()) return {};
  return read.value();
}

}  // namespace

void handle_guard_message(WaechterZustand& state, const std::string& text) {
  auto parsed = parse_json(text);
  if (!parsed.ok() || !parsed.value().is_object()) return;
  const JsonValue& message = parsed.value();
  std::optional<std::string> kind = text_member(message, "t");
  if (!kind) return;

  if (*kind == "line") {
    // A missing or non-numeric "s" becomes 0.0 and a missing "x" becomes an empty text, so every
    // "line" message adds one entry.
    HergangZeile line{number_value(message.find("s")).value_or(0.0), text_member(message, "x").value_or("")};
    state.last_line = line.text;
    state.hergang.push_back(std::move(line));
  } else if (*kind == "tele") {
    // Without "v" the previous list is kept; with an unreadable "v" it is cleared, because
    // read_telemetry gives an empty list.
    if (const JsonValue* list = message.find("v")) state.telemetry_last = read_telemetry(*list);
  } else if (*kind == "values") {
    if (const JsonValue* list = message.find("v")) state.measured = read_measured(*list);
  } else if (*kind == "system") {
    // Both parts are cleared first, so a message that lacks one part, or has a part that fails to
    // read, leaves that part empty and does not keep the older value.
    state.system.reset();
    state.hardware.reset();
    if (const JsonValue* system = message.find("system")) {
      if (auto read = read_system_kurz_from_content(*system); read.ok()) state.system = read.value();
    }
    if (const JsonValue* hardware = message.find("hardware")) {
      if (auto read = read_hardware_from_content(*hardware); read.ok()) state.hardware = read.value();
    }
  } else if (*kind == "messen") {
    const JsonValue* on = message.find("on");
    // Only a true bool switches measuring on; a missing "on", a string, or a number switches it
    // off.
    state.measuring = on != nullptr && on->kind() == JsonValue::Kind::Bool && on->as_bool();
  } else if (*kind == "ende") {
    state.ended = true;
  } else if (*kind == "panic") {
    state.last_panic = LetztePanik{text_member(message, "message"), text_member(message, "location")};
  } else if (*kind == "exception") {
    // A missing "code" becomes an empty text; module and offset stay absent when missing. Each new
    // exception replaces the last one.
    state.last_exception = LetzteAusnahme{text_member(message, "code").value_or(""), text_member(message, "module"),
                                          text_member(message, "offset")};
  }
}

}  // namespace quorvalen
