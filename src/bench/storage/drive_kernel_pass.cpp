/*
 * Runs each kernel row of STORAGE_KERNELS against the test file and appends the results to
 * run.results. A result is dropped when its kernel had accesses rejected, or when it is the qd32
 * random result and its queue never reached depth or gained too little over qd1. For a detected
 * drive, the pass then compares the disk counters from before and after to find foreign I/O, reads
 * the temperature under load and explains unstable results from these figures. For NVMe drives it
 * also reads the PCIe link while a reader keeps the drive busy and checks it against the
 * sequential read median. Messages go through the line callback, and each drop is also recorded
 * with note_dropped_core.
 */
#include "bench/storage/drive_kernel_pass.h"

#include <atomic>
#include <cmath>
#include <thread>

#include "bench/progress.h"
#include "bench/runner.h"
#include "bench/statistics.h"
#include "bench/stop_flag.h"
#include "bench/storage/drive_facts.h"
#include "bench/storage/io_workers.h"
#include "bench/storage/storage_kernels.h"
#include "diagnostics/diagnostics.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

using Line = std::function<void(const std::string&)>;

// The mean number of outstanding requests must reach 75 % of the depth, which is 24 for a depth of
// 32.
constexpr double DEPTH_REACHED_SHARE = 0.75;
// When at least half the requests completed inside the submit call, the cause text names that
// first.
constexpr double IN_CALL_SHARE_EXPLAINS = 0.5;
// qd32 must beat qd1 by 20 %: with qd1 at 50,000 accesses per second it needs 60,000 or more.
constexpr double DEPTH_GAIN = 1.2;
// A drop of at least 50 % between the first and last third of the segments counts as falling.
constexpr double FALLING_PERCENT = 50;
// The read median may exceed the link's capacity by 5 % before a message is written.
constexpr double LINK_TOLERANCE = 1.05;

// The max with 1 keeps zero submitted requests from dividing by zero; the share is then 0.
double in_call_share(const QueueStats& stats) {
  return static_cast<double>(stats.completed_in_call) /
         static_cast<double>(std::max<std::uint64_t>(stats.submitted, 1));
}

// Bytes per second per lane for generations 1 to 6; gen must lie in 1..6, which check_drive_link
// checks before calling. Gen 4 ×4 carries 4 · 1969e6 ≈ 7.9 GB/s.
double lane_bytes_per_s(std::uint32_t gen) {
  static constexpr double PER_LANE[] = {250e6, 500e6, 985e6, 1969e6, 3938e6, 7563e6};
  return PER_LANE[gen - 1];
}

// Searches only the positions kept in this pass, so a dropped or not yet measured qd1 result is
// not found.
std::optional<double> find_result_median(const std::vector<std::size_t>& kept, const std::vector<CoreResult>& results,
                                         const std::string& core) {
  for (std::size_t position : kept) {
    if (results[position].core == core) return results[position].median;
  }
  return std::nullopt;
}

// Judges the depth-32 result; returns false when it must be dropped.
bool depth32_result_holds(const CoreResult& result, const Kern& kern, const std::string& core_name,
                          const std::vector<std::size_t>& kept, const std::vector<CoreResult>& results,
                          const std::string& suffix, const Line& line) {
  // Queue stats are optional; without them only the gain check against qd1 applies.
  std::optional<QueueStats> stats = kern.queue_stats();
  if (stats) {
    line("  " + format_queue_stats(*stats));
    double depth = static_cast<double>(stats->depth);
    // Written as a negated comparison so that a NaN mean also drops the result.
    if (!(stats->mean_outstanding >= DEPTH_REACHED_SHARE * depth)) {
      line(core_name + " faellt weg: die Warteschlange hat ihre Tiefe nicht erreicht - " + queue_cause_text(*stats) +
           ". Gemessen waere der Faden, der sie fuellt, und nicht das Laufwerk; unter diesem Namen darf es nicht "
           "stehen. Kein Wert statt eines falschen; ssd_rand4k_qd1 bleibt.");
      note_dropped_core(core_name, format_depth_reason(result.median, *stats));
      return false;
    }
  }
  // The gain check runs only when both medians are finite and positive; otherwise the result is
  // kept.
  std::optional<double> qd1 = find_result_median(kept, results, "ssd_rand4k_qd1" + suffix);
  if (qd1 && std::isfinite(*qd1) && *qd1 > 0 && std::isfinite(result.median) && result.median > 0 &&
      result.median < DEPTH_GAIN * *qd1) {
    std::uint64_t threads = result.params.threads.value_or(0);
    std::string cause = stats ? " - " + queue_cause_text(*stats) : "";
    line(core_name + " faellt weg: " + fixed_decimals(result.median, 0) + " Zugriffe je Sekunde bei Tiefe " +
         std::to_string(threads) + ", " + fixed_decimals(*qd1, 0) + " bei Tiefe 1 - die Tiefe hat nichts gebracht" +
         cause +
         ". Was hier gemessen wurde, ist nicht die Warteschlange des Laufwerks, und unter diesem Namen darf es nicht "
         "stehen. Kein Wert statt eines falschen; ssd_rand4k_qd1 bleibt.");
    note_dropped_core(core_name, format_no_gain_reason(result.median, threads, *qd1, stats));
    return false;
  }
  return true;
}

// Reads the link while a reader thread keeps the drive busy. loaded tells whether that load ran;
// if the file cannot be opened unbuffered, the link is read without load and loaded stays false.
std::optional<PcieLink> read_drive_link_under_load(const TestFile& file, std::uint32_t device_number, bool& loaded) {
  auto handle = open_file(file.open_path(), FileAccess::UnbufferedRead);
  loaded = false;
  if (!handle.ok()) return read_drive_link(device_number);
  std::atomic<bool> running{true};
  std::thread load([&running, fd = handle->fd(), size = file.size] { run_link_load_reader(running, fd, size); });
  std::optional<PcieLink> link = read_drive_link(device_number);
  // The reader is stopped and joined before returning, so it never outlives the handle whose
  // descriptor it holds.
  running.store(false);
  load.join();
  loaded = true;
  return link;
}

void report_foreign_io(const std::string& title, Storage& drive, const std::optional<DiskCounters>& before,
                       std::uint64_t own, const Line& line) {
  std::optional<std::uint64_t> foreign;
  std::optional<DiskCounters> after = read_disk_counters(*drive.device_number);
  // Foreign I/O is worked out only when both readings exist and neither counter went backwards;
  // otherwise foreign_mb is left empty.
  if (before && after && after->bytes_read >= before->bytes_read && after->bytes_written >= before->bytes_written) {
    // Total bytes moved, in MiB. Example: 1200 moved and 1024 own give 176 foreign, and less than
    // own gives 0.
    std::uint64_t moved = static_cast<std::uint64_t>(after->bytes_read + after->bytes_written - before->bytes_read -
                                                     before->bytes_written) /
                          MIB;
    foreign = moved > own ? moved - own : 0;
    line(title + ": " + std::to_string(own) + " MB selbst bewegt, " + std::to_string(*foreign) +
         " MB kamen von woanders");
  }
  // io_mb is always stored, and foreign_mb is also reset to empty when it is unknown.
  drive.io_mb = own;
  drive.foreign_mb = foreign;
}

void report_temperature(const std::string& title, Storage& drive, const Line& line) {
  std::optional<std::int32_t> t = current_drive_temperature(*drive.device_number);
  // Without a reading, the record is left as it was and nothing is printed.
  if (!t) return;
  drive.temp_load_c = *t;
  std::string idle = drive.temp_c ? " (im Leerlauf " + std::to_string(*drive.temp_c) + ")" : "";
  // The warning threshold is shown when present, and the critical one only when it is not.
  std::string threshold = drive.temp_warn_c   ? ", Warnschwelle " + std::to_string(*drive.temp_warn_c)
                          : drive.temp_crit_c ? ", kritisch ab " + std::to_string(*drive.temp_crit_c)
                                              : "";
  line(title + ": " + std::to_string(*t) + " Grad nach der Messung" + idle + threshold);
  if (drive.temp_warn_c && *t >= *drive.temp_warn_c) {
    line(title +
         ": das Laufwerk hat waehrend der Messung seine Warnschwelle erreicht. Ein Wert, der dabei einbricht, "
         "ist keine Fremdlast, sondern Drosselung.");
  }
}

}  // namespace

std::string format_queue_stats(const QueueStats& s) {
  return std::to_string(s.submitted) + " Auftraege, im Mittel " + fixed_decimals(s.mean_outstanding, 1) + " von " +
         std::to_string(s.depth) + " beim Betriebssystem ausstehend, " + fixed_decimals(in_call_share(s) * 100, 1) +
         " % schon im Aufruf erledigt, io_uring_submit im Mittel " + fixed_decimals(s.submit_us, 1) + " Mikrosekunden";
}

// Checked in order: the in-call completion share, then whether the depth was reached, and
// otherwise the low outstanding count together with the submit time.
std::string queue_cause_text(const QueueStats& s) {
  double share = in_call_share(s);
  if (share >= IN_CALL_SHARE_EXPLAINS) {
    return "Linux erledigte " + fixed_decimals(share * 100, 0) +
           " % der Auftraege schon im Aufruf - die Tiefe stand nur in der Warteschlange";
  }
  if (s.mean_outstanding >= DEPTH_REACHED_SHARE * static_cast<double>(s.depth)) {
    return "im Mittel standen " + fixed_decimals(s.mean_outstanding, 1) +
           " Auftraege beim Betriebssystem an - unter dem Client nacheinander bedient";
  }
  return "im Mittel standen nur " + fixed_decimals(s.mean_outstanding, 1) + " von " + std::to_string(s.depth) +
         " Auftraegen an, io_uring_submit kehrte nach " + fixed_decimals(s.submit_us, 0) + " Mikrosekunden zurueck";
}

std::string format_depth_reason(double median, const QueueStats& s) {
  return fixed_decimals(median, 0) + " Zugriffe je Sekunde, Tiefe " + std::to_string(s.depth) + " nicht erreicht - " +
         queue_cause_text(s);
}

std::string format_no_gain_reason(double median, std::uint64_t threads, double qd1,
                                  const std::optional<QueueStats>& s) {
  std::string head = fixed_decimals(median, 0) + " Zugriffe je Sekunde bei Tiefe " + std::to_string(threads) + ", " +
                     fixed_decimals(qd1, 0) + " bei Tiefe 1";
  // With queue stats, the cause text is appended; without them, only the lack of gain is stated.
  if (s) return head + ", kein Gewinn - " + queue_cause_text(*s);
  return head + " - die Tiefe hat nichts gebracht";
}

void check_drive_link(const std::string& title, const PcieLink& link, std::optional<double> read_median,
                      const Line& line) {
  // Neither message is possible without both the current generation and width.
  if (!link.gen || !link.width) return;
  // The first message is written when the link runs below its maximum generation or width, if both
  // maxima are known.
  if (link.max_gen && link.max_width && (*link.gen < *link.max_gen || *link.width < *link.max_width)) {
    line(title + ": Anbindung Gen " + std::to_string(*link.gen) + " x" + std::to_string(*link.width) +
         ", das Laufwerk koennte Gen " + std::to_string(*link.max_gen) + " x" + std::to_string(*link.max_width) +
         ". Zu pruefen: Steckplatz (der zweite M.2-Anschluss haengt oft an weniger Lanes) und ob er sich seine Lanes "
         "mit einem anderen Steckplatz teilt.");
  }
  if (*link.gen >= 1 && *link.gen <= 6 && read_median) {
    // Gen 3 ×4 gives 3.94 GB/s, so with the tolerance a read median above about 4.14 GB/s triggers
    // the second message.
    double capacity = static_cast<double>(*link.width) * lane_bytes_per_s(*link.gen);
    if (*read_median > LINK_TOLERANCE * capacity) {
      line(title + ": " + fixed_decimals(*read_median / 1e9, 2) + " GB/s gelesen, aber Gen " +
           std::to_string(*link.gen) + " x" + std::to_string(*link.width) + " traegt nur " +
           fixed_decimals(capacity / 1e9, 2) +
           " GB/s. Eines von beiden stimmt nicht - entweder kam die Zahl aus einem Cache statt vom Laufwerk, oder die "
           "gemeldete Anbindung ist nicht die wirksame. Beide Zahlen bleiben im Ergebnis.");
    }
  }
}

void explain_unstable_results(const UnstableVerdictInput& input, const Line& line) {
  // Needs at least one unstable result and a drive record.
  if (input.unstable.empty() || !input.drive) return;
  const Storage& drive = *input.drive;
  std::string names;
  for (const CoreResult* r : input.unstable) names += (names.empty() ? "" : ", ") + r->core;
  for (const CoreResult* r : input.unstable) {
    const std::vector<double>& segments = r->segments;
    if (segments.empty()) continue;
    // k is a third of the segments, at least 1: with 10 segments, the first and last three are
    // compared.
    std::size_t k = std::max<std::size_t>(segments.size() / 3, 1);
    double first = median(std::vector<double>(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(k)));
    double last = median(std::vector<double>(segments.end() - static_cast<std::ptrdiff_t>(k), segments.end()));
    if (!(first > 0)) continue;
    // A first-third median of 1000 and last-third median of 400 give 60 %. For lower-is-better
    // units the sign is flipped, so a rise counts as falling.
    double change = 100 * (first - last) / first;
    if (!r->higher_is_better) change = -change;
    if (change >= FALLING_PERCENT) {
      line(input.title + ": bei " + names +
           " faellt der Durchsatz innerhalb der Messung und bleibt unten. Fremdlast "
           "schwankt, ein Limit faellt und bleibt.");
      // The falling message is written at most once, naming all unstable results.
      break;
    }
  }
  // A load temperature at or above the warning threshold explains the spread, and nothing more is
  // said.
  if (drive.temp_load_c && drive.temp_warn_c && *drive.temp_load_c >= *drive.temp_warn_c) {
    line(input.title + ": " + names + " - die Temperatur erklaert es: " + std::to_string(*drive.temp_load_c) +
         " Grad bei einer Warnschwelle von " + std::to_string(*drive.temp_warn_c) +
         ". Zu pruefen: Kuehlkoerper und Luft um das Laufwerk.");
    return;
  }
  std::vector<std::string> excluded;
  // Temperature is ruled out only with at least 10 degrees of headroom: 60 under load against a
  // warning at 70 qualifies.
  if (drive.temp_load_c && drive.temp_warn_c && *drive.temp_warn_c >= *drive.temp_load_c + 10) {
    excluded.push_back("Temperatur (" + std::to_string(*drive.temp_load_c) + " Grad bei Warnschwelle " +
                       std::to_string(*drive.temp_warn_c) + ")");
  }
  // Foreign load is ruled out when it is under 1 % of the pass's own I/O: 10 MB against 1024 MB
  // qualifies.
  if (drive.foreign_mb && drive.io_mb && *drive.io_mb > 0 && *drive.foreign_mb * 100 < *drive.io_mb) {
    excluded.push_back("Fremdlast (" + std::to_string(*drive.foreign_mb) + " MB gegen " + std::to_string(*drive.io_mb) +
                       " MB eigene)");
  }
  if (excluded.empty()) {
    line(input.title + ": " + names +
         " streut zu stark, und dieses Laufwerk gibt nichts her, womit sich die Ursache "
         "eingrenzen liesse.");
    return;
  }
  std::string causes = excluded[0];
  for (std::size_t i = 1; i < excluded.size(); ++i) causes += " und " + excluded[i];
  line(input.title + ": " + names + " streut zu stark. Ausgeschlossen ist " + causes +
       ". Was bleibt, ist das Laufwerk selbst - es raeumt intern auf, oder sein Zugriffsweg haelt auf.");
}

std::uint64_t run_drive_kernel_pass(Run& run, std::optional<std::size_t> entry, const std::string& title,
                                    const std::string& suffix, const TestFile& file, const Geruest& geruest,
                                    const Line& line) {
  // Without an entry the kernels still run, but all verdicts after the loop are skipped.
  Storage* drive = entry ? &run.hardware.storage[*entry] : nullptr;
  const bool counted = drive && drive->device_number.has_value();
  // Read before the first kernel so that the difference covers the whole pass.
  std::optional<DiskCounters> before = counted ? read_disk_counters(*drive->device_number) : std::nullopt;
  std::uint64_t written_mb = 0;
  std::uint64_t own_mb = 0;
  std::vector<std::size_t> kept;
  std::optional<double> seq_read_median;

  for (const VariantKernelRow& row : STORAGE_KERNELS) {
    // Stop is checked between kernels; the pass then returns what was written so far, without
    // verdicts.
    if (STOP_REQUESTED.load()) return written_mb;
    const std::string variant = std::string(row.variant) + suffix;
    const std::string step_id = std::string(row.name) + "_" + variant;
    emit_progress(StepStarted{3, step_id});
    auto kern = row.factory(file);
    if (!kern.ok()) {
      line(step_id + " - nicht messbar: " + kern.fehler());
      continue;
    }
    line(step_id);
    CoreResult result = run_kernel(**kern, variant, geruest, false);
    written_mb += result.params.written_mb.value_or(0);
    // Own I/O counts both written and read megabytes, while the return value counts only written
    // ones.
    own_mb += result.params.written_mb.value_or(0) + result.params.read_mb.value_or(0);
    bool keep = true;
    // Rejected accesses are checked first, so a rejected sequential read never sets
    // seq_read_median, and a rejected qd32 result is not judged further.
    if (std::uint64_t rejected = (*kern)->rejected_accesses(); rejected != 0) {
      line(step_id + " faellt weg: " + std::to_string(rejected) +
           " Zugriff(e) wurden abgewiesen. Der Rest der Messung waere eine Zahl ueber ein Laufwerk, das waehrenddessen "
           "nicht da war.");
      note_dropped_core(step_id, std::to_string(rejected) + " Zugriff(e) abgewiesen, Median " +
                                     fixed_decimals(result.median, 0) + " " + std::string((*kern)->unit()) +
                                     " - das Laufwerk war waehrend der Messung nicht durchgehend da");
      keep = false;
    } else if (row.name == "ssd_seq" && row.variant == "read") {
      seq_read_median = result.median;
    } else if (row.name == "ssd_rand4k" && row.variant == "qd32") {
      // Finds qd1 only if it was already kept earlier in this pass.
      keep = depth32_result_holds(result, **kern, step_id, kept, run.results, suffix, line);
    }
    if (keep) {
      run.results.push_back(std::move(result));
      // Positions are kept instead of pointers because push_back may move the stored results.
      kept.push_back(run.results.size() - 1);
    }
  }
  if (!drive) return written_mb;

  if (counted) {
    report_foreign_io(title, *drive, before, own_mb, line);
    report_temperature(title, *drive, line);
  } else {
    drive->io_mb = own_mb;
  }
  UnstableVerdictInput unstable{title, {}, drive};
  // Pointers are taken only after the loop, once run.results no longer grows.
  for (std::size_t position : kept) {
    if (!run.results[position].stable) unstable.unstable.push_back(&run.results[position]);
  }
  explain_unstable_results(unstable, line);
  // The link is checked only for a counted drive on the nvme bus; read_under_load is set after the
  // check.
  if (counted && drive->bus == "nvme") {
    bool loaded = false;
    if (std::optional<PcieLink> link = read_drive_link_under_load(file, *drive->device_number, loaded)) {
      check_drive_link(title, *link, seq_read_median, line);
      link->read_under_load = loaded;
      drive->link = link;
    }
  }
  return written_mb;
}

}  // namespace quorvalen
