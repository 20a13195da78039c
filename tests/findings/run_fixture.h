// Small builders for run records that the findings tests feed to the rules.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "json/value.h"
#include "run_record/run.h"

namespace quorvalen::test {

// Inside a TEST body `Run` names the test's own member function.
using RunRecord = quorvalen::Run;

inline CoreResult measured(std::string core, std::vector<double> segments = {}, bool higher_is_better = true) {
  CoreResult result;
  result.core = std::move(core);
  result.median = 100.0;
  result.segments = std::move(segments);
  result.higher_is_better = higher_is_better;
  result.stable = true;
  result.repeats = 5;
  return result;
}

inline JsonValue F(double d) { return JsonValue::float_number(d); }
inline JsonValue U(std::uint64_t u) { return JsonValue::unsigned_number(u); }
inline JsonValue I(std::int64_t i) { return JsonValue::signed_number(i); }
inline JsonValue S(std::string s) { return JsonValue::string(std::move(s)); }
inline JsonValue N() { return JsonValue::null(); }

inline JsonValue params(std::initializer_list<std::pair<const std::string, JsonValue>> members) {
  return JsonValue::object(JsonValue::Object(members));
}

inline std::vector<std::string> codes_of(const std::vector<Finding>& findings) {
  std::vector<std::string> codes;
  for (const Finding& f : findings) codes.push_back(f.code);
  return codes;
}

}  // namespace quorvalen::test
