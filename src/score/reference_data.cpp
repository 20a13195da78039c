/*
 * Parses the reference table's JSON text into Referenz with a streaming reader. Each read_*
 * function takes exactly the one value the reader currently stands at. At every object level,
 * unknown keys are skipped, and a repeated key or a missing required key is reported through the
 * reader. REFERENCE_DATA parses the embedded file once, on first use, and ends the program when
 * parsing fails.
 */
#include "score/reference_data.h"

#include <functional>
#include <set>

#include "json/record.h"
#include "json/text_reader.h"
#include "plattform/embedded.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

using json_detail::read_into;

// Reads one object member by member: `read_member` reads the value of a key it knows and
// returns false for any other key, whose value is skipped. A key given twice and a missing
// required key are errors.
void read_object(JsonTextReader& s, std::string_view type_name, std::initializer_list<std::string_view> required,
                 const std::function<bool(const std::string&)>& read_member) {
  // The type is checked before the object is entered, so a non-object value yields a type error
  // that names the expected struct.
  if (s.peek() != JsonToken::Object) json_detail::type_error(s, "struct " + std::string(type_name));
  // The transparent comparator lets the string_view names in `required` be looked up without
  // building strings.
  std::set<std::string, std::less<>> seen;
  s.begin_object();
  while (auto key = s.next_key()) {
    if (!seen.insert(*key).second) s.fail(JsonErrorKind::DuplicateField, "Feld `" + *key + "` doppelt");
    // Skipping the value keeps the reader in step for the next key; read_member must not have
    // consumed anything when it returns false.
    if (!read_member(*key)) s.skip_value();
  }
  // Required keys are checked only after the whole object has been read, so their order in the
  // text does not matter.
  for (std::string_view name : required) {
    if (!seen.contains(name)) s.fail(JsonErrorKind::MissingField, "Feld `" + std::string(name) + "` fehlt");
  }
}

KernReferenz read_kernel(JsonTextReader& s) {
  KernReferenz entry;
  // Only "unit" is required, so a kernel without "reference" keeps an empty optional.
  read_object(s, "KernReferenz", {"unit"}, [&](const std::string& key) {
    if (key == "unit") read_into(s, entry.unit);
    else if (key == "reference") read_into(s, entry.reference);
    else return false;
    return true;
  });
  return entry;
}

Gruppe read_group(JsonTextReader& s) {
  Gruppe group;
  read_object(s, "Gruppe", {"name", "anzeige", "kerne"}, [&](const std::string& key) {
    if (key == "name") read_into(s, group.name);
    else if (key == "anzeige") read_into(s, group.anzeige);
    else if (key == "kerne") read_into(s, group.kerne);
    else return false;
    return true;
  });
  return group;
}

Profil read_profile(JsonTextReader& s) {
  Profil profile;
  read_object(s, "Profil", {"name", "anzeige", "gewichte"}, [&](const std::string& key) {
    if (key == "name") read_into(s, profile.name);
    else if (key == "anzeige") read_into(s, profile.anzeige);
    else if (key == "gewichte") {
      // Every key of "gewichte" is taken as a group name and its value read as that group's
      // weight. A repeated group is still caught by read_object's duplicate check.
      read_object(s, "gewichte", {}, [&](const std::string& group) {
        read_into(s, profile.gewichte[group]);
        return true;
      });
    } else {
      return false;
    }
    return true;
  });
  return profile;
}

// Appends to `out`, so anything it already holds is kept in front of the parsed elements.
template <class T>
void read_list(JsonTextReader& s, std::vector<T>& out, T (*read_element)(JsonTextReader&)) {
  if (s.peek() != JsonToken::Array) json_detail::type_error(s, "a sequence");
  s.begin_array();
  while (s.next_element()) out.push_back(read_element(s));
}

Referenz read_reference(JsonTextReader& s) {
  Referenz table;
  read_object(s, "Referenz", {"version", "bench_version", "cores", "gruppen", "profile"}, [&](const std::string& key) {
    if (key == "version") read_into(s, table.version);
    else if (key == "bench_version") read_into(s, table.bench_version);
    else if (key == "cores") {
      // The keys of "cores" are kernel names; a kernel given twice is a duplicate-key error, not
      // an overwrite.
      read_object(s, "cores", {}, [&](const std::string& kernel) {
        table.cores[kernel] = read_kernel(s);
        return true;
      });
    } else if (key == "gruppen") read_list(s, table.gruppen, read_group);
    else if (key == "profile") read_list(s, table.profile, read_profile);
    else return false;
    return true;
  });
  return table;
}

}  // namespace

Ergebnis<Referenz> parse_reference_data(std::string_view text) {
  try {
    JsonTextReader reader(text);
    Referenz table = read_reference(reader);
    reader.finish();
    return table;
  } catch (JsonError& error) {
    return fehler(
        "data/reference.json laesst sich nicht lesen — die Datei ist einkompiliert, das kann nur "
        "ein Tippfehler in ihr sein: " +
        error.full_text());
  }
}

const Referenz& REFERENCE_DATA() {
  // The function-local static is built only once, on the first call. A missing embedded file is
  // parsed as empty text.
  static const Referenz table = [] {
    Ergebnis<Referenz> parsed = parse_reference_data(embedded_file("data/reference.json").value_or(""));
    if (!parsed) fatal_error(parsed.fehler());
    return std::move(parsed).wert();
  }();
  return table;
}

}  // namespace quorvalen
