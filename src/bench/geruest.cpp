/*
 * Builds the standard measuring procedure, shortened only when the test environment variable holds
 * a valid millisecond count. The variable is read afresh on every call.
 */
#include "bench/geruest.h"

#include <cstdlib>

#include "util/decimal.h"

namespace quorvalen {
namespace {

std::optional<std::uint32_t> test_measuring_ms() {
  const char* text = std::getenv("QUORVALEN_TEST_MESSDAUER_MS");
  if (text == nullptr) return std::nullopt;
  const std::optional<std::uint32_t> ms = parse_u32_decimal(text);
  // Zero, values above 10000 and text that does not parse all fall back to the full procedure.
  if (!ms || *ms < 1 || *ms > 10'000) return std::nullopt;
  return ms;
}

}  // namespace

Geruest standard_procedure() {
  Geruest procedure;
  const std::optional<std::uint32_t> ms = test_measuring_ms();
  if (!ms) return procedure;
  procedure.wiederholungen = 3;
  procedure.abschnitte = 4;
  procedure.dauer = std::chrono::milliseconds(*ms);
  procedure.aufwaermen = std::chrono::milliseconds(*ms);
  return procedure;
}

bool test_measuring_time_set() { return test_measuring_ms().has_value(); }

}  // namespace quorvalen
