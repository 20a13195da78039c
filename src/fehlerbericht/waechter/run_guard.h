// The crash guard process: "--waechter <pid> <folder>" watches its parent through the
// pipe on standard input and files at most one report (hang, panic or exception).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "fehlerbericht/reports_folder.h"
#include "fehlerbericht/waechter/guard_timing.h"
#include "fehlerbericht/waechter/line_channel.h"
#include "fehlerbericht/waechter/watched_process.h"

namespace quorvalen {

// The whole guard; returns when the watch and the clean-up are over.
void run_guard(std::uint32_t pid, const std::string& reports_folder);

// The watch loop and the decisions at its end; process may be null (not watchable).
void watch_process(LineChannel& channel, WatchedProcess* process, const GuardTiming& timing,
                   const std::filesystem::path& reports_folder, const ReportSender& sender = send_to_report_server);

}  // namespace quorvalen
