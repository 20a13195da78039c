/*
 * Checks the embedded reference table's fixed contents, then parses a small table with one piece
 * changed per case. Every parse error must start with PREFIX, name the fault and give a "(Zeile "
 * position, so a damaged table is located rather than just refused.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "plattform/embedded.h"
#include "run_record/run.h"
#include "score/reference_data.h"

namespace quorvalen {
namespace {

// Every error text must begin with this; the test checks that with rfind(PREFIX, 0) == 0.
const std::string PREFIX =
    "data/reference.json laesst sich nicht lesen — die Datei ist einkompiliert, das kann nur ein "
    "Tippfehler in ihr sein: ";

TEST(ReferenceData, EmbeddedTableMatchesTheProcedure) {
  const Referenz& table = REFERENCE_DATA();
  EXPECT_EQ(table.version, 17u);
  EXPECT_EQ(table.bench_version, BENCH_VERSION);
  // The counts pin the embedded file, so editing the table means updating these numbers.
  EXPECT_EQ(table.cores.size(), 26u);
  EXPECT_EQ(table.cores.at("cpu_mem_lat_1t").unit, "ns");
  EXPECT_EQ(table.cores.at("cpu_mem_lat_1t").reference, 110.0);
  EXPECT_EQ(table.cores.at("gpu_fp32_fma").reference, 3.4e13);
  EXPECT_EQ(table.cores.at("gpu_q4_matvec").reference, std::nullopt);
  EXPECT_EQ(table.cores.at("ssd_rand4k_qd32").reference, std::nullopt);
  ASSERT_EQ(table.gruppen.size(), 6u);
  EXPECT_EQ(table.gruppen[5].anzeige, "Speicherlaufwerk");
  ASSERT_EQ(table.profile.size(), 3u);
  for (const Profil& profile : table.profile) {
    double sum = 0;
    for (const auto& [group, weight] : profile.gewichte) sum += weight;
    // Each profile's group weights must sum to 1 within 1e-9.
    EXPECT_NEAR(sum, 1.0, 1e-9) << profile.name;
  }
}

// A small table; each case below changes one piece of it.
const std::string SMALL = R"({"version": 17, "bench_version": 23,
  "cores": {"a_1t": {"unit": "ops_s", "reference": 2.0}, "b": {"unit": "ns", "higher_is_better": false}},
  "profile": [{"name": "p", "anzeige": "P", "gewichte": {"g": 1}}],
  "gruppen": [{"name": "g", "anzeige": "G", "kerne": ["a_1t"]}]})";

// Replaces only the first occurrence of from, so each case changes exactly one spot.
std::string changed(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The unknown "_neu" key is skipped, a missing reference and a null one both read as absent, and
// the integer weight 1 reads as 1.0.
TEST(ReferenceData, ReadsMissingAndNullReferenceAlikeAndSkipsUnknownKeys) {
  Ergebnis<Referenz> table =
      parse_reference_data(changed(SMALL, "\"version\": 17,", "\"version\": 17, \"_neu\": [1],"));
  ASSERT_TRUE(table.ok()) << table.fehler();
  EXPECT_EQ(table->cores.at("a_1t").reference, 2.0);
  EXPECT_EQ(table->cores.at("b").reference, std::nullopt);
  EXPECT_EQ(table->profile[0].gewichte.at("g"), 1.0);
  EXPECT_EQ(table->gruppen[0].kerne, std::vector<std::string>{"a_1t"});
  Ergebnis<Referenz> with_null = parse_reference_data(changed(SMALL, "\"reference\": 2.0", "\"reference\": null"));
  ASSERT_TRUE(with_null.ok());
  EXPECT_EQ(with_null->cores.at("a_1t").reference, std::nullopt);
}

TEST(ReferenceData, DamagedTableNamesTheFaultAndItsPosition) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  // The u32 case replaces the first "17", the version, with 2^32, one past the largest u32. The
  // cut-off case keeps 40 characters, so parsing stops mid-text.
  const Case cases[] = {
      {"kernel without unit", changed(SMALL, "\"unit\": \"ns\", ", ""), "Feld `unit` fehlt"},
      {"group without kerne", changed(SMALL, ", \"kerne\": [\"a_1t\"]", ""), "Feld `kerne` fehlt"},
      {"profile without gewichte", changed(SMALL, ", \"gewichte\": {\"g\": 1}", ""), "Feld `gewichte` fehlt"},
      {"repeated kernel", changed(SMALL, "\"b\":", "\"a_1t\":"), "Feld `a_1t` doppelt"},
      {"repeated explanation key", changed(SMALL, "\"version\": 17,", "\"_\": 1, \"_\": 2, \"version\": 17,"),
       "Feld `_` doppelt"},
      {"version beyond u32", changed(SMALL, "17", "4294967296"), "u32"},
      {"version as float", changed(SMALL, "17", "17.0"), "float"},
      {"reference as text", changed(SMALL, "2.0", "\"2\""), "falscher Typ"},
      {"no bench_version", changed(SMALL, "\"bench_version\": 23,", ""), "Feld `bench_version` fehlt"},
      {"cut off", SMALL.substr(0, 40), "(Zeile"},
  };
  for (const Case& c : cases) {
    Ergebnis<Referenz> table = parse_reference_data(c.text);
    ASSERT_FALSE(table.ok()) << c.name;
    EXPECT_EQ(table.fehler().rfind(PREFIX, 0), 0u) << c.name << ": " << table.fehler();
    EXPECT_NE(table.fehler().find(c.fault), std::string::npos) << c.name << ": " << table.fehler();
    EXPECT_NE(table.fehler().find("(Zeile "), std::string::npos) << c.name << ": " << table.fehler();
  }
}

TEST(ReferenceData, EmbeddedCopyWithoutAUnitIsRefused) {
  // The real embedded file with the unit removed from its first ops_s core must also be refused,
  // not only the small table.
  std::string text(embedded_file("data/reference.json").value());
  std::string damaged = changed(text, "\"unit\": \"ops_s\", ", "");
  EXPECT_FALSE(parse_reference_data(damaged).ok());
}

}  // namespace
}  // namespace quorvalen
