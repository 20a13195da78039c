// The console's measuring run: from the header line through detection, the measuring parts,
// finalisation and saving to sending. --info shortens it to detection.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/geruest.h"
#include "normalize/normalizer.h"
#include "plattform/ergebnis.h"
#include "report/cli_options.h"
#include "run_record/run.h"

namespace quorvalen {

Status run_measuring_branch(const CliOptions& options, const Normalizer& normalizer);

// The procedure for one part: the standard values, the repetitions from --repeats.
Geruest procedure_for(const CliOptions& options);

// The measured text of a finding rendered from its template, or none without a template.
using MeasuredText = std::function<std::optional<std::string>(const Finding&)>;

// Nothing for no findings; else "\nFindings:\n" and one line per finding, marked by severity.
void print_findings(const std::vector<Finding>& findings, const MeasuredText& measured_text);

}  // namespace quorvalen
