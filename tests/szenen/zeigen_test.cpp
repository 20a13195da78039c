// The limit of a scene's show in the window.
#include "szenen/lauf/zeigen.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvalen {
namespace {

// The test setting shortens the show only with a plain number of milliseconds within the full
// limit; anything else, or no variable, leaves the full minute.
TEST(SceneShow, TheLimitTakesTheTestSettingOnlyFromAValidValue) {
  const char* const name = "QUORVALEN_TEST_ZEIGEDAUER_MS";
  const struct {
    const char* value;  // nullptr: not set
    double seconds;
  } cases[] = {{nullptr, 60.0}, {"5000", 5.0}, {"1", 0.001},  {"60000", 60.0}, {"0", 60.0},         {"60001", 60.0},
               {"", 60.0},      {"-5", 60.0},  {"25x", 60.0}, {"0.5", 60.0},   {"4294967296", 60.0}};
  for (const auto& c : cases) {
    if (c.value == nullptr) unsetenv(name);
    else setenv(name, c.value, 1);
    EXPECT_DOUBLE_EQ(longest_show_s(), c.seconds) << (c.value ? c.value : "(not set)");
  }
  unsetenv(name);
}

}  // namespace
}  // namespace quorvalen
