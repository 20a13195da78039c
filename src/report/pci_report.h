// The console PCIe link report (--pci): for every display device and every mounted
// drive, the chain of devices above it with the link of each node, read at rest.
#pragma once

#include <filesystem>
#include <string>

#include "plattform/ergebnis.h"
#include "sysinfo/linux/pci_ids.h"

namespace quorvalen {

// Prints the report of this machine; always succeeds.
Status run_pci_report();

// The report's text for a system tree below `root`.
std::string pci_report_text(const std::filesystem::path& root, const PciIdNames& names);

}  // namespace quorvalen
