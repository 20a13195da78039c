// The guard's reports and its clean-up after the watched process ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "fehlerbericht/reports_folder.h"
#include "fehlerbericht/waechter/waechter_zustand.h"
#include "fehlerbericht/waechter/watched_process.h"

namespace quorvalen {

// Exit codes from this one up count as a fault; GUARD_KILL_CODE never does.
inline constexpr std::uint32_t FIRST_FAULT_EXIT_CODE = 4;
inline constexpr std::uint32_t GUARD_KILL_CODE = 57762;

Fehlerbericht build_guard_report(const WaechterZustand& state, std::string_view kind, std::optional<Haenger> hang,
                                 std::optional<Fehlerstelle> fault);

// Writes the report into the folder and sends it, also when it could not be written.
void file_guard_report(Fehlerbericht report, const std::filesystem::path& folder,
                       const ReportSender& sender = send_to_report_server);

// Waits for the process to end (nothing: without limit); only then tidies the store folders.
void clean_up_after_exit(WatchedProcess* process, std::optional<std::chrono::milliseconds> wait);

}  // namespace quorvalen
