// The embedded reference table (data/reference.json): the value each kernel's score is
// formed against, plus the groups and profiles that only the result pages use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

struct KernReferenz {
  std::string unit;
  std::optional<double> reference;  // null and missing both mean: no value yet
};

struct Gruppe {
  std::string name;
  std::string anzeige;
  std::vector<std::string> kerne;
};

struct Profil {
  std::string name;
  std::string anzeige;
  std::map<std::string, double> gewichte;
};

struct Referenz {
  std::uint32_t version = 0;
  std::uint32_t bench_version = 0;
  std::map<std::string, KernReferenz> cores;
  std::vector<Gruppe> gruppen;
  std::vector<Profil> profile;
};

// Reads a reference table text; the error is the message the program ends with.
Ergebnis<Referenz> parse_reference_data(std::string_view text);

// The embedded table, read on first use; a broken table ends the program.
const Referenz& REFERENCE_DATA();

}  // namespace quorvalen
