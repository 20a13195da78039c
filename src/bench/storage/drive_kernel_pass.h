// The kernel pass of one drive (the four storage kernels, with the drops of results that do not
// describe the drive) and the verdicts that follow it for a detected drive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bench/geruest.h"
#include "bench/kern.h"
#include "bench/storage/test_file.h"
#include "run_record/hardware.h"
#include "run_record/run.h"

namespace quorvalen {

// Runs the pass and, for a drive, the verdicts; returns the megabytes the kernels wrote.
std::uint64_t run_drive_kernel_pass(Run& run, std::optional<std::size_t> entry, const std::string& title,
                                    const std::string& suffix, const TestFile& file, const Geruest& geruest,
                                    const std::function<void(const std::string&)>& line);

// Texts about the depth-32 request queue.
std::string format_queue_stats(const QueueStats& stats);
std::string queue_cause_text(const QueueStats& stats);
std::string format_depth_reason(double median, const QueueStats& stats);
std::string format_no_gain_reason(double median, std::uint64_t threads, double qd1,
                                  const std::optional<QueueStats>& stats);

// Up to two lines about a link slower than it could be or slower than the measured read.
void check_drive_link(const std::string& title, const PcieLink& link, std::optional<double> read_median,
                      const std::function<void(const std::string&)>& line);

// Foreign I/O, temperature and the cause of unstable results, from the drive's record.
struct UnstableVerdictInput {
  std::string title;
  std::vector<const CoreResult*> unstable;  // the drive's kept results that are not stable
  const Storage* drive = nullptr;
};
void explain_unstable_results(const UnstableVerdictInput& input, const std::function<void(const std::string&)>& line);

}  // namespace quorvalen
