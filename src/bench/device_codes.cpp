/*
 * Derives device codes from result names and from card and drive positions. A card without a
 * suffix gets "gpu" only when it is the one card counting as measured.
 */
#include "bench/device_codes.h"

#include <algorithm>

#include "bench/core_label.h"

namespace quorvalen {
namespace {

bool counts_as_measured(const Gpu& card) { return card.measured && !card.ignored; }

bool is_card_suffix(const std::string& suffix) {
  // Accepts "_g" followed by at least one digit, e.g. "_g12"; "_g" alone or "_gx" fails.
  return suffix.size() >= 3 && suffix.compare(0, 2, "_g") == 0 &&
         std::all_of(suffix.begin() + 2, suffix.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string device_of_metric(const std::string& core) {
  auto [base, label] = split_core_label(core);
  // A base without an underscore is kept whole. E.g. base "ssd_x" with label "d2" gives "ssd_d2";
  // any label not starting with 'd' gives just "ssd".
  std::string first = base.substr(0, base.find('_'));
  if (first == "ssd" && !label.empty() && label[0] == 'd') return "ssd_" + label;
  if (first == "gpu" && !label.empty() && label[0] == 'g') return "gpu_" + label;
  return first;
}

std::string gpu_device_code(const std::vector<Gpu>& cards, std::size_t position) {
  if (position >= cards.size()) return "";
  const Gpu& card = cards[position];
  if (!card.suffix) {
    bool only_measured = counts_as_measured(card) && std::count_if(cards.begin(), cards.end(), counts_as_measured) == 1;
    return only_measured ? "gpu" : "";
  }
  if (card.suffix->empty()) return "gpu";
  if (is_card_suffix(*card.suffix)) return "gpu" + *card.suffix;
  return "";
}

std::string drive_code(std::size_t position, bool is_system) {
  return is_system ? "ssd" : "ssd_d" + std::to_string(position);
}

}  // namespace quorvalen
