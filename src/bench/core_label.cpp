/*
 * Splits a trailing unit label off a core name at its last underscore, accepting only the three
 * core-group names, "ccd" plus digits, or "d" or "g" plus digits; anything else leaves the name
 * whole with an empty label.
 */
#include "bench/core_label.h"

#include <algorithm>

namespace quorvalen {
namespace {

bool digits_after(const std::string& label, size_t prefix_length) {
  if (label.size() <= prefix_length) return false;
  return std::all_of(label.begin() + static_cast<std::ptrdiff_t>(prefix_length), label.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool is_unit_label(const std::string& label) {
  if (label == "p-kerne" || label == "e-kerne" || label == "lpe-kerne") return true;
  // rfind at position 0 is a prefix test; "ccd" alone has no digits after it and is refused.
  if (label.rfind("ccd", 0) == 0) return digits_after(label, 3);
  if (label[0] == 'd' || label[0] == 'g') return digits_after(label, 1);
  return false;
}

}  // namespace

std::pair<std::string, std::string> split_core_label(const std::string& core) {
  size_t last = core.rfind('_');
  // An underscore at the very start would leave no base name, so the name stays whole.
  if (last == std::string::npos || last == 0) return {core, ""};
  std::string label = core.substr(last + 1);
  if (label.empty() || !is_unit_label(label)) return {core, ""};
  return {core.substr(0, last), label};
}

}  // namespace quorvalen
