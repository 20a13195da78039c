/*
 * Tests the JSON reader and writer used for the proof. parse_json_document keeps numbers as
 * written and keeps member order; it rejects duplicate keys and reports each fault with a byte
 * offset. stream_canonical_results walks a run's text and emits the canonical results list piece
 * by piece. The fault table goes through both, also nested inside and after "results", to show
 * they stop at the same first fault.
 */
#include "upload/pow_json.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalen {
namespace {

// Turns either outcome into one string: compact text on success, the displayed error otherwise.
std::string round_trip(std::string_view text) {
  auto parsed = parse_json_document(text);
  if (auto* e = std::get_if<PowJsonError>(&parsed)) return "error: " + e->display();
  return write_json_compact(std::get<PowValue>(parsed));
}

// Pieces already streamed are discarded when an error comes back; only the error text is returned.
std::string canonical_text(std::string_view text) {
  std::string pieces;
  auto error = stream_canonical_results(text, [&pieces](std::string_view piece) { pieces += piece; });
  return error ? "error: " + error->display() : pieces;
}

TEST(PowJson, KeepsNumbersStringsAndMemberOrderAsWritten) {
  const struct {
    const char* input;
    const char* compact;
  } cases[] = {
      {"[1.0, 1e-7, 00012, -0, .5, 1., 1E+2, 1e-999]", "[1.0,1e-7,00012,-0,.5,1.,1E+2,1e-999]"},
      {" {\"b\": 1, \"a\": [true, false, null]} ", "{\"b\":1,\"a\":[true,false,null]}"},
      {"\"a/b\\tc\\u00e9\\ud83d\\ude00\\u001b\\u007f\"", "\"a/b\\tc\xC3\xA9\xF0\x9F\x98\x80\\u001b\x7F\""},
      {"\"\\b\\f\\n\\r\\\"\\\\\\/\"", "\"\\b\\f\\n\\r\\\"\\\\/\""},
      {"[]", "[]"},
      {"{}", "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.input), c.compact) << c.input;
}

TEST(PowJson, ReportsFaultsWithTheirPosition) {
  const std::string deep_number = std::string(33, '[') + "1" + std::string(33, ']');
  const std::string deep_ok = std::string(32, '[') + "1" + std::string(32, ']');
  // Thirty-three levels around a number fail at the number's offset, 33. Thirty-two levels pass,
  // and so do 33 empty arrays, so the limit applies to a value inside 33 arrays.
  const std::string deep_empty = std::string(33, '[') + std::string(33, ']');
  const struct {
    std::string input;
    const char* expected;
  } cases[] = {
      {"1e999", "error: number is not finite: 1e999 at 0"},
      {"[1e]", "error: number is not finite: 1e at 1"},
      {"-", "error: invalid number at 0"},
      {"[1,]", "error: invalid number at 3"},
      {"[1 2]", "error: expected ',' or ']' at 3"},
      {"{\"a\":1 \"b\":2}", "error: expected ',' or '}' at 7"},
      {"{\"a\":1,\"a\":2}", "error: duplicate key \"a\" at 10"},
      {R"({"results":[1],"results":[]})", "error: duplicate key \"results\" at 24"},
      {"{1:2}", "error: object key must be a string at 1"},
      {"{\"a\" 1}", "error: expected ':' at 5"},
      {"1 2", "error: trailing data after JSON value at 2"},
      {"nullx", "error: trailing data after JSON value at 4"},
      {"[nullx]", "error: expected ',' or ']' at 5"},
      {"[tru]", "error: invalid literal at 1"},
      {"", "error: unexpected end of JSON at 0"},
      {"[\"abc", "error: unterminated string at 1"},
      {"[\"a\xff\"]", "error: invalid UTF-8 in string at 1"},
      {"\"\\x\"", "error: invalid string: unknown escape \\x at 0"},
      {"\"\\ud800\"", "error: invalid string: lone high surrogate at 0"},
      {"\"a\tb\"", "error: invalid string: control character in string at 0"},
      {deep_number, "error: JSON nested too deeply at 33"},
      {deep_ok, deep_ok.c_str()},
      {deep_empty, deep_empty.c_str()},
  };
  for (const auto& c : cases) {
    // Offsets point past the offending part where it spans text: a duplicate key is reported at
    // the ':' after it, index 10 in {"a":1,"a":2}.
    EXPECT_EQ(round_trip(c.input), c.expected) << c.input;
    // The streamed check finds the same first fault, also inside and after the results.
    const std::string in_results = "{\"results\": [" + c.input + "]}";
    const std::string after_results = "{\"results\": [], \"x\": [" + c.input + "]}";
    for (const std::string& run : {c.input, in_results, after_results}) {
      const std::string whole = round_trip(run);
      // Only inputs that fail as a whole are compared, because on valid input the streamed check
      // yields canonical results, not compact text.
      if (whole.starts_with("error: ")) {
        EXPECT_EQ(canonical_text(run), whole) << run;
      }
    }
  }
}

TEST(CanonicalResultsText, TakesCoreUnitAndRawOfEveryEntryInThatOrder) {
  const struct {
    const char* run;
    const char* canonical;
  } cases[] = {
      {R"({"results":[{"unit":"ops_s","raw":[1.0,2.50],"median":2,"core":"cpu_x_1t"}]})",
       R"([{"core":"cpu_x_1t","unit":"ops_s","raw":[1.0,2.50]}])"},
      {R"({"results":[{"core":"a"},7,{"core":"b","unit":null,"raw":[]}]})",
       R"([{"core":"a","unit":null,"raw":[]},{"core":null,"unit":null,"raw":[]},{"core":"b","unit":null,"raw":[]}])"},
      {R"({"results":null})", "[]"},
      {R"({"run_id":"x"})", "[]"},
      {R"([{"results":[]}])", "[]"},
      {R"({"x":{"results":[{"core":"a"}]}, "results" : [ 1 , {"raw":[2]} ] })",
       R"([{"core":null,"unit":null,"raw":[]},{"core":null,"unit":null,"raw":[2]}])"},
  };
  // Only a top-level "results" counts: one nested under another key, a top-level array, or a
  // missing or null results all give "[]". A non-object entry becomes nulls with an empty raw, and
  // a missing core or unit becomes null. Members such as median are dropped, and the fields are
  // always written in the order core, unit, raw.
  for (const auto& c : cases) EXPECT_EQ(canonical_text(c.run), c.canonical) << c.run;
}

}  // namespace
}  // namespace quorvalen
