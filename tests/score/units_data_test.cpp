/*
 * Checks format_unit_value, which turns a raw value and a unit name into display text using a
 * units table, either the embedded one or one that load_units parsed from JSON. An entry's factor
 * scales the value, its place count sets the decimals, and its label follows the number. A unit
 * absent from the table is shown unscaled with three places and its own name.
 */
#include <gtest/gtest.h>

#include "score/units_data.h"

namespace quorvalen {
namespace {

TEST(UnitsData, EmbeddedTableShowsValuesInDisplayUnits) {
  struct Case {
    double value;
    const char* unit;
    const char* shown;
  };
  for (Case c :
       {Case{3.8695e10, "bytes_s", "38.70 GB/s"}, Case{110.0, "ns", "110.0 ns"}, Case{19387, "iops", "19.4 kIOPS"},
        Case{12345678901.0, "bytes_s", "12.35 GB/s"}, Case{3.5e12, "flops_s", "3.50 TFLOP/s"},
        Case{85.26, "ns", "85.3 ns"}, Case{250000, "iops", "250.0 kIOPS"}, Case{2.3e11, "px_s", "230.0 Gpx/s"},
        Case{4.2e7, "ops_s", "42.0 Mops/s"}, Case{59.94, "fps", "59.9 fps"}, Case{1.5, "px", "1.500 px"}}) {
    // 12345678901 bytes_s is scaled to 12.345… and rounded to two places, giving 12.35 GB/s.
    EXPECT_EQ(format_unit_value(c.value, c.unit), c.shown) << c.unit;
  }
}

TEST(UnitsData, IncompleteEntriesAndBrokenTables) {
  JsonValue units = load_units(R"({"einheiten": {
      "zero": {"faktor": 1e-6, "kuerzel": "Mops/s", "stellen": 0},
      "bare": {},
      "whole": {"faktor": 2, "kuerzel": 5, "stellen": 1.0}}})");
  // 12.4e6 times the factor 1e-6 is 12.4, which zero places show as 12 with the entry's own label.
  EXPECT_EQ(format_unit_value(12.4e6, "zero", units), "12 Mops/s");
  // An empty entry still counts as known: factor 1, two places and the unit name as label, unlike
  // the three places for fps below.
  EXPECT_EQ(format_unit_value(1.5, "bare", units), "1.50 bare");
  // The non-string label and the place count 1.0 fall back as in an empty entry, yet the factor 2
  // still applies, so 1.5 becomes 3.00.
  EXPECT_EQ(format_unit_value(1.5, "whole", units), "3.00 whole");
  EXPECT_EQ(format_unit_value(1.5, "fps", units), "1.500 fps");

  // A table lacking the top key, truncated text, an array or a duplicated top key each make
  // load_units return null. With a null table, bytes_s stays unscaled with three places.
  for (const char* broken : {"{\"version\": 1}", "{\"einheiten\": ", "[]", "{\"einheiten\": {}, \"einheiten\": {}}"}) {
    JsonValue none = load_units(broken);
    EXPECT_TRUE(none.is_null()) << broken;
    EXPECT_EQ(format_unit_value(3.8695e10, "bytes_s", none), "38695000000.000 bytes_s");
  }
}

}  // namespace
}  // namespace quorvalen
