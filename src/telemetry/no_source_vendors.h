// Graphics vendors whose cards have no sensor source connected to the program.
#pragma once

#include <string>

namespace quorvalen {

struct UnconnectedVendor {
  const char* vendor;       // lower case, as the detection names it
  const char* reason;       // the third part of the run's availability code
  const char* explanation;  // for the sensor check
};

inline constexpr UnconnectedVendor UNCONNECTED_INTEL{
    "intel", "keine_angebundene_quelle",
    "Die Sensoren liefert unter Linux der Treiber i915 oder xe ueber hwmon, und der ist nicht angebunden — "
    "offener Punkt fuer WP-I1, Begruendung in telemetry/mod bei OHNE_QUELLE."};

// "gpu.no_source:{vendor}:{reason}".
inline std::string unconnected_vendor_code(const UnconnectedVendor& row) {
  return std::string("gpu.no_source:") + row.vendor + ":" + row.reason;
}

}  // namespace quorvalen
