/*
 * Reads a JSON document and builds, for each top-level member, the compact text the writer would
 * give its value, without building a value tree. Values are rebuilt recursively as the reader
 * meets them. Objects at every depth collect their members into a CompactMembers map so that keys
 * come out sorted, and compact_object_text joins a map back into object text.
 */
#include "json/compact_members.h"

#include "json/record.h"
#include "json/top_members.h"
#include "json/writer.h"

namespace quorvalen {
namespace {

// Forward declaration, because add_member and append_compact_value call each other.
void append_compact_value(JsonTextReader& reader, std::string& out);

void add_member(CompactMembers& members, const std::string& key, JsonTextReader& reader) {
  std::string value;
  append_compact_value(reader, value);
  // insert_or_assign replaces the text of an earlier equal key.
  members.insert_or_assign(key, std::move(value));
}

void append_compact_value(JsonTextReader& reader, std::string& out) {
  switch (reader.peek()) {
    case JsonToken::Array:
      reader.begin_array();
      out += '[';
      for (bool first = true; reader.next_element(); first = false) {
        if (!first) out += ',';
        append_compact_value(reader, out);
      }
      out += ']';
      return;
    case JsonToken::Object: {
      CompactMembers members;
      reader.begin_object();
      while (auto key = reader.next_key()) add_member(members, *key, reader);
      // A nested object goes through the same map, so its members are sorted and deduplicated just
      // like those at the top level.
      out += compact_object_text(members);
      return;
    }
    // Scalars are read as values and written back through the writer, so numbers and strings take
    // its forms.
    default: JsonWriter(out, JsonLayout::Compact).value(json_detail::read_any(reader));
  }
}

}  // namespace

JsonResult<std::optional<CompactMembers>> read_compact_members(std::string_view text) {
  CompactMembers members;
  auto top = visit_top_members(
      text, [&members](const std::string& key, JsonTextReader& reader) { add_member(members, key, reader); });
  if (!top) return top.error();
  // A valid document whose top value is not an object gives an empty optional, not an error.
  if (top.value() != JsonToken::Object) return std::optional<CompactMembers>();
  return std::optional<CompactMembers>(std::move(members));
}

std::string compact_object_text(const CompactMembers& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    // out.size() > 1 means a member already follows the '{', so a comma is needed.
    if (out.size() > 1) out += ',';
    append_json_string(out, key);
    out += ':';
    out += value;
  }
  out += '}';
  return out;
}

}  // namespace quorvalen
