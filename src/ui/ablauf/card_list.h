// The graphics adapters that the card-list helper (a second copy of the program started with
// --karten-liste) reported: which backend lists them, and their names in its order.
#pragma once

#include <string>
#include <vector>

namespace quorvalen::ui {

struct CardList {
  std::string backend;  // empty when no backend lists an adapter
  std::vector<std::string> cards;

  bool operator==(const CardList&) const = default;
};

}  // namespace quorvalen::ui
