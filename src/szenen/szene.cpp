/*
 * Reads the run's load settings from the environment, turns a pass's nominal amount into the count
 * it actually draws under those settings, and writes the settings as one debug line. The
 * environment variable only changes `last`; `faktoren`, `threads` and `schreibrate` keep their
 * defaults here, and scaled_pass_amount multiplies both `faktoren[pass]` and `last` into every
 * amount.
 */
#include "szenen/szene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "util/decimal.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

// A float as a debug listing writes it: shortest digits, integral values with ".0".
std::string debug_float(float value) {
  std::string text = shortest_decimal(value);
  // A text of only digits and minus signs gets ".0", so 2 becomes "2.0"; a text with any other
  // character, such as a point or an exponent, is left unchanged.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

Einstellung run_settings() {
  Einstellung settings;
  const char* text = std::getenv("QUORVALEN_TEST_SZENENLAST_PROMILLE");
  if (text == nullptr) return settings;
  const std::optional<std::uint32_t> promille = parse_u32_decimal(text);
  // Unparseable text, 0 and anything above 1000 all leave the default load of 1.0; for example 250
  // gives a load of 0.25.
  if (!promille || *promille < 1 || *promille > 1000) return settings;
  settings.last = static_cast<float>(*promille) / 1000.0f;
  return settings;
}

std::uint32_t scaled_pass_amount(const Einstellung& einstellung, std::size_t pass, float nominal) {
  // std::round rounds halves away from zero. For example, factor 1, nominal 1000 and load 0.25
  // give 250, and nominal 6 at load 0.25 gives round(1.5) = 2. at() throws for a pass beyond the
  // four factors.
  const float menge = std::round(einstellung.faktoren.at(pass) * nominal * einstellung.last);
  // The negated comparison also sends zero, negative and NaN amounts to 1.
  if (!(menge >= 1.0f)) return 1;  // NaN too
  // 4294967296 is 2^32; casting a float at or above it to u32 would be undefined, so it saturates
  // instead.
  if (menge >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(menge);
}

std::string debug_text(const Einstellung& einstellung) {
  std::string text = "Einstellung { faktoren: [";
  for (size_t i = 0; i < einstellung.faktoren.size(); ++i) {
    if (i > 0) text += ", ";
    text += debug_float(einstellung.faktoren[i]);
  }
  text += "], last: " + debug_float(einstellung.last) + ", threads: " + std::to_string(einstellung.threads) +
          ", schreibrate: " + debug_float(einstellung.schreibrate) + " }";
  return text;
}

}  // namespace quorvalen
