// The compact JSON of a fault report and the size limit: a report must compress (raw
// deflate, level 6) to at most REPORT_DEFLATE_LIMIT bytes, else parts are removed in a
// fixed order and named in "shortened".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fehlerbericht/fehlerbericht.h"

namespace quorvalen {

inline constexpr std::size_t REPORT_DEFLATE_LIMIT = 64'494;

std::string write_fault_report_json(const Fehlerbericht& report);

// Length of the text as a raw deflate stream at level 6.
std::size_t raw_deflate_size(const std::string& text);

// Records `part` in `removed` (once), sets "shortened" and writes the report.
std::string mark_shortened(Fehlerbericht& report, std::vector<std::string>& removed, const std::string& part);

// The JSON of the report, shortened in place until it fits (or nothing more can go).
std::string serialize_fault_report(Fehlerbericht& report);

}  // namespace quorvalen
