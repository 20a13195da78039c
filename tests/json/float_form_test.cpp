/*
 * Pins the text append_json_float writes for a double: the shortest digits that read back the same
 * value, with fixed rules for switching to exponent form.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "json/writer.h"

namespace quorvalen {
namespace {

// Plain decimals are used up to 1e15 and down to 1e-5. Beyond those, exponent form is used. Whole
// numbers get ".0", negative zero keeps its sign, and NaN and both infinities become null.
TEST(JsonFloatForm, ShortestDigitsWithThresholds) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5.0"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123456.789, "123456.789"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {1.5e300, "1.5e+300"},
      {4.9e-324, "5e-324"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_float(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
  }
}

}  // namespace
}  // namespace quorvalen
