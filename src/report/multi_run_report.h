// The multi-run report over the runs kept in runs/ beside the program: per group of comparable
// runs, how consistently every kernel measured, and sections on the runs as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plattform/ergebnis.h"
#include "run_record/run.h"

namespace quorvalen {

// Appends the report of one group (runs oldest first).
void print_run_report(const std::string& cpu_key, std::uint32_t bench_version, const std::vector<const Run*>& runs,
                      std::string& out);

// The whole report over the run files of a folder (the `--report` command's text).
std::string multi_run_report_text(const std::filesystem::path& folder);

// `--report`: the report over runs/ beside the program, on standard output.
Status run_report_command();

}  // namespace quorvalen
