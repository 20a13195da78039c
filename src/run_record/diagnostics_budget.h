// The size budget of a run's diagnostics: its compact JSON text may hold at most
// DIAGNOSTICS_BUDGET_BYTES bytes; trimming removes parts in a fixed order and names them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run_record/diagnostics.h"

namespace quorvalen {

inline constexpr std::size_t DIAGNOSTICS_BUDGET_BYTES = 8192;

// Sets `shortened` from the removal labels (absent when there are none), then tells whether
// the record's compact text fits the budget.
bool fit_diagnostics_budget(Diagnostics& diagnostics, const std::vector<std::string>& labels);

// Removes limits, calibrations, dropped reasons, dropped entries, card entries and halves
// chain texts, in this order, until the record fits; it may stay over the budget.
void trim_diagnostics(Diagnostics& diagnostics);

}  // namespace quorvalen
