// The job handed to run_scenes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quorvalen {

// The five GPU scenes on one measured card.
struct KartenAuftrag {
  std::optional<uint32_t> gpu_index;  // the card's entry in hardware.gpu, absent when not tied
  std::string card_name;
  std::string card_suffix;  // appended to the record keys of dropped scenes ("_g1")
  uint32_t ordinal = 0;     // earlier cards of this run with the same ids and name
  uint32_t vendor_id = 0;
  uint16_t device_id = 0;  // 0 matches every device of the vendor
};

// The two physics scenes at the end of a run.
struct PhysikAuftrag {};

using SzenenAuftrag = std::variant<KartenAuftrag, PhysikAuftrag>;

}  // namespace quorvalen
