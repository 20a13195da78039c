#include "bench/geruest.h"

#include <cstdlib>

#include "util/decimal.h"

namespace quorvalen {

Geruest standard_procedure() {
  Geruest procedure;
  const char* text = std::getenv("QUORVALEN_TEST_MESSDAUER_MS");
  if (text == nullptr) return procedure;
  const std::optional<std::uint32_t> ms = parse_u32_decimal(text);
  if (!ms || *ms < 1 || *ms > 10'000) return procedure;
  procedure.wiederholungen = 3;
  procedure.abschnitte = 4;
  procedure.dauer = std::chrono::milliseconds(*ms);
  procedure.aufwaermen = std::chrono::milliseconds(*ms);
  return procedure;
}

}  // namespace quorvalen
