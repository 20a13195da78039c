#include "szenen/szene.h"

#include "util/text_format.h"

namespace quorvalen {
namespace {

// A float as a debug listing writes it: shortest digits, integral values with ".0".
std::string debug_float(float value) {
  std::string text = shortest_decimal(value);
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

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
