// Taking a core name apart: "cpu_int_scalar_1t_p-kerne" → ("cpu_int_scalar_1t", "p-kerne").
#pragma once

#include <string>
#include <utility>

namespace quorvalen {

// (base name, unit label); the label is empty when the name ends in no core-group, drive or
// card label.
std::pair<std::string, std::string> split_core_label(const std::string& core);

}  // namespace quorvalen
