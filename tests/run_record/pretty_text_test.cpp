/*
 * Checks the text the run writer produces and its round trip through read_run_json.
 * write_run_pretty gives the indented form and compact_text the single-line form. The tests pin
 * the byte-exact layout of a new record against a fixture, and where optional scene members stand
 * or whether they are left out. They also cover null for non-finite floats, coarsened overclock
 * offsets, sorted finding parameter keys, and the nulls written for a drive about which nothing is
 * known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"
#include "sample_run.h"

namespace quorvalen {
namespace {

std::string pretty(const quorvalen::Run& run) {
  std::string out;
  write_run_pretty(run, out);
  return out;
}

std::string fixture(const char* name) {
  // A file that cannot be opened leaves the result empty, so the comparison then fails.
  std::ifstream in(std::string(QUORVALEN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RunPrettyText, NewRecordMatchesTheRunFileByteForByte) {
  const quorvalen::Run run = new_run_record("RUNID", "in the .token file next to this run", "2026-12-14T06:00:00Z");
  // Both directions must hold: writing matches the fixture byte for byte, and reading the fixture
  // gives the same record back.
  EXPECT_EQ(pretty(run), fixture("new_run.json"));
  auto reread = read_run_json(fixture("new_run.json"));
  ASSERT_TRUE(reread.ok()) << reread.error().full_text();
  EXPECT_EQ(reread.value(), run);
}

TEST(RunPrettyText, OptionalSceneMembersStandAtTheirPlaceOnlyWhenPresent) {
  const std::string text = pretty(testing_sample::full_run());
  // scene_version sits between bench_version and client_version, and scene_hash is the last
  // integrity member, right before diagnostics.
  EXPECT_NE(text.find("  \"bench_version\": 23,\n  \"scene_version\": 3,\n  \"client_version\""), std::string::npos);
  EXPECT_NE(text.find("\"scene_hash\": \"fedcba9876543210\"\n  },\n  \"diagnostics\": {"), std::string::npos);
  const auto scenes = text.find("\n  \"scenes\": {");
  ASSERT_NE(scenes, std::string::npos);
  // No later key at two-space indent after scenes means it is the last top-level member.
  EXPECT_EQ(text.find("\n  \"", scenes + 1), std::string::npos) << "scenes is the last member";
  EXPECT_EQ(text.back(), '}');

  quorvalen::Run run = testing_sample::full_run();
  run.scenes.reset();
  run.scene_version.reset();
  run.integrity.scene_hash.reset();
  const std::string without = pretty(run);
  for (const char* key : {"scene_version", "scenes", "scene_hash"}) {
    EXPECT_EQ(without.find("\"" + std::string(key) + "\""), std::string::npos) << key;
  }
  // Without scene_hash, build_signature becomes the last integrity member, so no comma follows it.
  EXPECT_NE(without.find("\"build_signature\": null\n  },"), std::string::npos);
}

TEST(RunPrettyText, DeleteTokenLineIsFoundByItsExactText) {
  quorvalen::Run run = testing_sample::full_run();
  run.delete_token = "in the .token file next to this run";
  const std::string text = pretty(run);
  // Matching the whole line with the next key pins the token between delete_token and started_at.
  // The second search checks that the text occurs only once.
  const std::string line = "\n  \"delete_token\": \"in the .token file next to this run\",\n  \"started_at\"";
  const auto first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("in the .token file next to this run", first + line.size()), std::string::npos);
}

TEST(RunPrettyText, NonFiniteFloatsAreWrittenNull) {
  quorvalen::Run run = new_run_record("", "", "");
  run.duration_s = INFINITY;
  CoreResult result;
  result.median = NAN;
  result.raw = {1.0, NAN};
  run.results = {result};
  // Infinity and NaN become null at every level, including inside arrays.
  const std::string compact = compact_text(run);
  EXPECT_NE(compact.find("\"duration_s\":null"), std::string::npos);
  EXPECT_NE(compact.find("\"median\":null"), std::string::npos);
  EXPECT_NE(compact.find("\"raw\":[1.0,null]"), std::string::npos);
  // duration_s and median are required floats, so null written for them fails to read back with a
  // Type error.
  auto reread = read_run_json(pretty(run));
  ASSERT_FALSE(reread.ok()) << "a required float written null cannot be read back";
  EXPECT_EQ(reread.error().kind, JsonErrorKind::Type);
}

TEST(RunPrettyText, OffsetIsWrittenCoarsenedWhileTheRecordKeepsIt) {
  // Pairs of exact offset and written text: 137 gives 100, 49 and -49 give 0, 1234 gives 1000, and
  // both -5000 and -1'000'000 give -1000, while 50 is written as 50.
  const std::pair<std::int32_t, const char*> cases[] = {
      {137, "100"},     {-137, "-100"},        {49, "0"}, {-49, "0"}, {1234, "1000"},
      {-5000, "-1000"}, {-1'000'000, "-1000"}, {50, "50"}};
  for (const auto& [offset, written] : cases) {
    OverclockPart part{std::nullopt, std::nullopt, 0.0, true, offset};
    EXPECT_EQ(
        compact_text(part),
        std::string(R"({"spec_mhz":null,"observed_mhz":null,"tolerance_percent":0.0,"over_spec":true,"offset_mhz":)") +
            written + "}");
    // Coarsening affects only the written text; the struct keeps the exact offset.
    EXPECT_EQ(part.offset_mhz, offset);
  }
}

TEST(RunPrettyText, FindingParamsAreWrittenWithSortedKeys) {
  const std::string text = pretty(testing_sample::full_run());
  // Parameter keys come out in sorted order, so after_ms precedes core and drop_percent.
  EXPECT_NE(text.find("\"params\": {\n"
                      "        \"after_ms\": 1500,\n"
                      "        \"core\": \"gpu_fp32_fma\",\n"
                      "        \"drop_percent\": 12.5\n"
                      "      }"),
            std::string::npos);
  // An empty parameter object is written as {} on the same line.
  EXPECT_NE(text.find("\"code\": \"vm_detected\",\n      \"severity\": \"info\",\n      \"params\": {}\n"),
            std::string::npos);
}

TEST(RunPrettyText, ReadsBackIntoAnEqualRecord) {
  auto reread = read_run_json(pretty(testing_sample::full_run()));
  ASSERT_TRUE(reread.ok()) << reread.error().full_text();
  // The expected record is the separate as-read sample, since writing can change values, as the
  // offset coarsening shows.
  EXPECT_EQ(reread.value(), testing_sample::full_run_as_read());
  // The compact form must read back to the same record as the pretty form.
  auto compact = read_run_json(compact_text(testing_sample::full_run()));
  ASSERT_TRUE(compact.ok()) << compact.error().full_text();
  EXPECT_EQ(compact.value(), testing_sample::full_run_as_read());
}

TEST(RunPrettyText, StorageWithNothingKnownWritesNullsAndNoRootPath) {
  Storage drive;
  drive.root_path = "/media/x";
  // root_path is not written at all; unknown optional fields appear as null and bus as an empty
  // string.
  EXPECT_EQ(compact_text(drive),
            R"({"model":null,"model_raw":null,"slug":null,"bus":"","link":null,"size_gb":null,)"
            R"("fill_percent":null,"is_system":false,"removable":false,"device_number":null,"temp_c":null,)"
            R"("temp_load_c":null,"temp_warn_c":null,"temp_crit_c":null,"io_mb":null,"foreign_mb":null,)"
            R"("tested":false,"suffix":null})");
}

}  // namespace
}  // namespace quorvalen
