/*
 * Tests for the embedded data tables. They check the loaded values the rules read and the error
 * messages for damaged copies. They check that the limits and the reference table list the same
 * kernels, and that German templates keep the placeholders and brackets of the English ones. They
 * check that no embedded text names Windows-only things, and how finding_severity falls back when
 * the table has no usable text. Damaged copies are made by editing the embedded bytes and passing
 * them to the same loaders the program uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "findings/tables.h"
#include "json/value.h"
#include "plattform/embedded.h"

namespace quorvalen {
namespace {

// Copies an embedded file into a string so a test can edit it before loading.
std::string embedded(const char* path) { return std::string(embedded_file(path).value()); }

// kernel_limit gives nullopt both for an unknown kernel and for a field that a known kernel lacks.
TEST(EmbeddedTables, LoadWithTheValuesTheRulesRead) {
  const JsonValue& findings = FINDINGS_DATA();
  ASSERT_NE(findings.find("version"), nullptr);
  EXPECT_EQ(*findings.find("version"), JsonValue::unsigned_number(5));
  EXPECT_EQ(findings.find("findings")->as_object().size(), 19u);
  EXPECT_EQ(kernel_limit("cpu_mem_lat_1t", "mad_max"), 0.08);
  EXPECT_EQ(kernel_limit("ssd_seq_read", "zaehlquantum_einheiten"), 1048576.0);
  EXPECT_EQ(kernel_limit("cpu_int_scalar_1t", "zaehlquantum_einheiten"), std::nullopt);
  EXPECT_EQ(kernel_limit("no_such_kernel", "mad_max"), std::nullopt);
}

TEST(EmbeddedTables, DamagedCopyGivesTheMessageWithItsPosition) {
  std::string limits = embedded("data/limits.json");
  limits.replace(limits.find("\"version\": 1,"), 13, "\"version\": 1");
  Ergebnis<JsonValue> broken_limits = load_limits(limits);
  ASSERT_FALSE(broken_limits.ok());
  EXPECT_EQ(broken_limits.fehler().rfind("data/limits.json laesst sich nicht lesen: ", 0), 0u);
  EXPECT_NE(broken_limits.fehler().find("(Zeile 9, Spalte"), std::string::npos) << broken_limits.fehler();

  std::string findings = embedded("data/findings.json");
  // Inserting a second version field makes the key duplicate. The findings loader refuses this
  // with its own message, while parse_json on its own keeps the last value.
  findings.insert(findings.find("\"version\""), "\"version\": 4, ");
  Ergebnis<JsonValue> broken_findings = load_findings_texts(findings);
  ASSERT_FALSE(broken_findings.ok());
  EXPECT_EQ(broken_findings.fehler().rfind(
                "data/findings.json laesst sich nicht lesen — die Datei ist einkompiliert, das kann "
                "nur ein Tippfehler in ihr sein: Feld `version` doppelt",
                0),
            0u)
      << broken_findings.fehler();
}

// Both tables must list the same kernels in the same order, 26 of them.
TEST(EmbeddedTables, LimitsNameExactlyTheKernelsOfTheReferenceTable) {
  const JsonValue& limits = LIMITS_DATA();
  Ergebnis<JsonValue> reference = load_limits(embedded("data/reference.json"));
  ASSERT_TRUE(reference.ok());
  std::vector<std::string> limit_keys, reference_keys;
  for (const auto& [key, _] : limits.find("cores")->as_object()) limit_keys.push_back(key);
  for (const auto& [key, _] : reference->find("cores")->as_object()) reference_keys.push_back(key);
  EXPECT_EQ(limit_keys, reference_keys);
  EXPECT_EQ(limit_keys.size(), 26u);
}

// The placeholders of a template, sorted, and its brackets in order.
std::pair<std::vector<std::string>, std::string> shape_of(const std::string& text) {
  std::vector<std::string> names;
  std::string brackets;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[' || text[i] == ']') brackets += text[i];
    if (text[i] != '{') continue;
    std::size_t end = text.find('}', i);
    names.push_back(text.substr(i, end - i));
  }
  std::sort(names.begin(), names.end());
  return {names, brackets};
}

// Each finding has four parts, and each part in German must match the English shape.
TEST(EmbeddedTables, GermanTemplatesHaveTheShapeOfTheEnglishOnes) {
  for (const auto& [code, entry] : FINDINGS_DATA().find("findings")->as_object()) {
    for (const char* part : {"measured", "expected", "cause", "check"}) {
      const std::string& en = entry.find("en")->find(part)->as_string();
      const std::string& de = entry.find("de")->find(part)->as_string();
      EXPECT_EQ(shape_of(en), shape_of(de)) << code << " " << part;
    }
  }
}

// Every text in a JSON value, keys and strings alike.
void collect_texts(const JsonValue& value, std::vector<std::string>& texts) {
  if (value.kind() == JsonValue::Kind::String) texts.push_back(value.as_string());
  if (value.is_array()) {
    for (const JsonValue& element : value.as_array()) collect_texts(element, texts);
  }
  if (value.is_object()) {
    for (const auto& [key, member] : value.as_object()) {
      texts.push_back(key);
      collect_texts(member, texts);
    }
  }
}

// What the findings, the help and the notices tell the user names what this program does on
// Linux: no Windows calls, places, files or tools.
TEST(EmbeddedTexts, NameNothingThatOnlyWindowsHas) {
  // Besides the named API calls and words, the pattern matches drive letters such as C:\, .exe or
  // .dll file names, %VARIABLE% references and backslash-separated paths.
  const std::regex windows_names(
      R"(\b(ReadFile|WriteFile|CreateFile\w*|DeviceIoControl|QueryPerformance\w+|SetThreadAffinityMask|)"
      R"(GetLastError|WinHTTP|Windows|Program Files|TDR)\b|\b[A-Z]:\\|\w\.(exe|dll)\b|%[A-Z_]+%|\\\w+\\)");
  std::vector<std::string> texts;
  collect_texts(FINDINGS_DATA(), texts);
  for (const EmbeddedFile& file : embedded_files()) {
    if (file.path.starts_with("texts/")) texts.emplace_back(file.bytes);
  }
  // Guards against the loop passing without checking anything.
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts) {
    std::smatch found;
    EXPECT_FALSE(std::regex_search(text, found, windows_names)) << found.str() << " in: " << text.substr(0, 200);
  }
}

// A string severity is taken as it is, even when empty. A non-string value, a missing field or an
// unknown code gives "warn". The one-argument form reads the embedded table.
TEST(FindingSeverity, FallsBackToWarnUnlessTheTableGivesAText) {
  Ergebnis<JsonValue> table = load_findings_texts(R"({"version": 1, "findings": {
      "a": {"severity": "info"}, "b": {"severity": 3}, "c": {"severity": ""}, "d": {}}})");
  ASSERT_TRUE(table.ok());
  struct Case {
    const char* code;
    const char* severity;
  };
  for (Case c : {Case{"a", "info"}, Case{"b", "warn"}, Case{"c", ""}, Case{"d", "warn"}, Case{"missing", "warn"}}) {
    EXPECT_EQ(finding_severity(c.code, *table), c.severity) << c.code;
  }
  EXPECT_EQ(finding_severity("vm_detected"), "info");
  EXPECT_EQ(finding_severity("throughput_drop"), "warn");
}

}  // namespace
}  // namespace quorvalen
