// The graphics adapter list of `--karten-liste`: "backend\t{}\n" and one "karte\t{}\n" per
// adapter, or only "backend\t-\n" when no backend lists one.
#pragma once

#include <iostream>

namespace quorvalen {

void run_adapter_list(std::ostream& out = std::cout);

}  // namespace quorvalen
