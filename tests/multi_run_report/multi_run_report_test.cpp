/*
 * Tests the report built from a folder of saved run files, both through multi_run_report_text and
 * through a copy of the program started with --report or --retry. A fixture gives each process a
 * fresh temporary folder with a runs/ subfolder. It writes five hand-made runs out of order plus
 * broken files, and compares the output byte for byte with a stored expected text whose @FOLDER@
 * marker becomes the runs path. FIFOs, links to endless devices, folders, dangling links and
 * oversized files must each count as skipped without making the program wait. Further tests cover
 * group headers, column alignment, card numbering and verdict limits per kind of kernel.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/multi_run_report.h"
#include "report/multi_run_rows.h"
#include "run_record/run_json.h"
#include "store/store_files.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  // Binary mode keeps the bytes as stored, so the comparison with the expected text is exact.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds one kernel result; the raw samples are moved into it.
CoreResult result(const std::string& core, const std::string& unit, double median, bool stable, bool higher_is_better,
                  std::vector<double> raw) {
  CoreResult r;
  r.core = core;
  r.unit = unit;
  r.median = median;
  r.stable = stable;
  r.higher_is_better = higher_is_better;
  r.raw = std::move(raw);
  return r;
}

// Five runs of one machine: a CPU kernel that scatters 2.2 % mostly because the whole machine
// drifted, a steady latency kernel, a kernel never stable, a card in slot 1, a drive stable twice.
quorvalen::Run hand_made_run(int i) {
  // Both tables have five entries, so i must lie in 0 to 4.
  const double int_scalar[] = {100, 101, 99, 100, 102};
  const double seconds[] = {200, 210, 220, 230, 100};
  // Run i gets the id RUN<i> and starts on day i+1, giving the report a start order that differs
  // from the write order used in save_five_runs.
  quorvalen::Run run =
      new_run_record("RUN" + std::to_string(i), "TOKEN", "2026-12-0" + std::to_string(i + 1) + "T10:00:00Z");
  // Run 0 carries schema version 12 and the others 13, so the five files do not all share one
  // version.
  run.schema_version = i == 0 ? 12 : 13;
  run.duration_s = seconds[i];
  run.hardware.cpu.slug = "amd-ryzen-7-7800x3d";
  run.integrity.workload_hash = "00c0ffee00c0ffee";
  Gpu card;
  card.measured = true;
  card.suffix = "_g1";
  card.slug = "rtx-4070";
  run.hardware.gpu.push_back(card);
  Storage drive;
  drive.is_system = true;
  drive.tested = true;
  drive.suffix = "";
  drive.slug = "samsung-980";
  drive.bus = "nvme";
  run.hardware.storage.push_back(drive);
  double v = int_scalar[i];
  // Each run's raw samples spread from v up to 1.02·v, for example 100 to 102 for run 0, while the
  // medians move from 99 to 102 across the runs.
  run.results.push_back(result("cpu_int_scalar_1t", "ops_s", v, true, true, {v * 1.02, v, v}));
  run.results.push_back(result("cpu_mem_lat_1t", "ns", 80, true, false, {80, 80, 80}));
  run.results.push_back(result("cpu_branch_nt", "ops_s", 5, false, true, {5, 5, 5}));
  run.results.push_back(result("gpu_fp32_g1", "flops_s", 1234.5, true, true, {1234.5, 1234.5, 1234.5}));
  // The drive median grows by one per run, 3000.5 to 3004.5, and is marked stable only in runs 0
  // and 1.
  run.results.push_back(result("ssd_seq_read", "bytes_s", 3000.5 + i, i < 2, true, {3000.5 + i, 3000.5 + i}));
  run.flags = {"vm"};
  // Only run 4 is flagged partial besides vm.
  if (i == 4) run.flags.push_back("partial");
  // Runs 1 and 3 each list the same dropped kernel, each with a different reason.
  if (i == 1 || i == 3) {
    run.diagnostics = Diagnostics{};
    run.diagnostics->dropped.push_back({"ssd_rand4k_qd32", i == 1 ? "kein Gewinn" : "anders"});
  }
  Scaling scaling;
  scaling.core = "cpu_fp_simd";
  scaling.unit = "flops_s";
  scaling.params.variant = "p-zuerst";
  // Each point pairs a thread count with a value: 10 at one thread, 19 at two, 36 at four.
  scaling.points = {{1, 10}, {2, 19}, {4, 36}};
  run.scaling = scaling;
  return run;
}

// Entries that carry a run's name without being a run file anyone wrote: a FIFO without a
// writer, a link to an endless device, a folder, a dangling link, and a real run padded past the
// size no run reaches.
struct OddEntry {
  const char* name;
  void (*make)(const fs::path& path);
};
// Each maker builds its entry at the given path inside runs/; all the names end in .json like the
// real runs.
const OddEntry ODD_ENTRIES[] = {
    {"fifo.json", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    {"zero.json", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    {"ordner.json", [](const fs::path& path) { fs::create_directory(path); }},
    {"weg.json", [](const fs::path& path) { fs::create_symlink(path.parent_path() / "fehlt", path); }},
    {"riesig.json",
     [](const fs::path& path) {
       std::string padded;
       write_run_pretty(hand_made_run(2), padded);
       // The file starts as a complete run, but STORE_FILE_LIMIT appended blanks push it past that
       // size limit.
       padded.append(STORE_FILE_LIMIT, ' ');
       std::ofstream(path, std::ios::binary) << padded;
     }},
};

// A kernel file that looks regular but whose read waits for the next kernel message. Only root
// may open it, and containers often hide it.
const fs::path KERNEL_LOG = "/proc/kmsg";
bool kernel_log_opens() {
  // The file is opened non-blocking so the check itself never waits for a message. It is only used
  // when it opens and reports a regular file, the case described above.
  const int fd = ::open(KERNEL_LOG.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

class RunsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent test processes apart; anything left under the
    // same name is removed before the folder is made again.
    folder_ = fs::temp_directory_path() / ("qv_report_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "runs");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the run pretty-printed under runs/ with the given name, truncating any earlier file of
  // that name.
  void save(const quorvalen::Run& run, const std::string& name) {
    std::string text;
    write_run_pretty(run, text);
    std::ofstream(folder_ / "runs" / name, std::ios::binary) << text;
  }
  void save_five_runs() {
    // Written out of order: the report sorts by start time.
    for (int i : {3, 0, 4, 1, 2}) save(hand_made_run(i), "lauf" + std::to_string(i) + ".json");
    // Truncated JSON, and a non-JSON file with an upper-case extension. The later tests expect odd
    // + 1 skipped files, the one being kaputt.json, so GROSS.JSON is not counted among them.
    std::ofstream(folder_ / "runs" / "kaputt.json") << "{\"schema_version\": 13,";
    std::ofstream(folder_ / "runs" / "GROSS.JSON") << "nicht einmal JSON";
  }
  // Every odd entry, the kernel log among them where it can be opened; gives their count.
  std::size_t place_odd_entries() {
    for (const OddEntry& entry : ODD_ENTRIES) entry.make(folder_ / "runs" / entry.name);
    // Without a usable kernel log, only the five fixed entries are placed.
    if (!kernel_log_opens()) return std::size(ODD_ENTRIES);
    fs::create_symlink(KERNEL_LOG, folder_ / "runs" / "kernel.json");
    return std::size(ODD_ENTRIES) + 1;
  }
  // The program copied beside runs/, run with the arguments; a program that blocks on an entry
  // or streams a device is ended, and fails, after a minute.
  int run_copy(const std::string& arguments) {
    // The copy sits beside runs/, where the program looks for its runs. timeout ends a blocked run
    // after 60 seconds with a non-zero status, so the test fails instead of hanging; output and
    // errors both go to out.txt.
    fs::copy_file(QUORVALEN_BINARY, folder_ / "quorvalen", fs::copy_options::overwrite_existing);
    const std::string command = "timeout 60 " + (folder_ / "quorvalen").string() + " " + arguments + " > " +
                                (folder_ / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    // A child ended by a signal gives -1, which never equals an expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string expected_report() {
    std::string expected = read_text(fs::path(QUORVALEN_TEST_DATA_DIR) / "five_runs_report.txt");
    std::string folder = (folder_ / "runs").string();
    // The marker is eight characters long, hence the 8. The expected file must contain it, because
    // a failed find returns npos and replace then throws.
    expected.replace(expected.find("@FOLDER@"), 8, folder);
    return expected;
  }

  fs::path folder_;
};

TEST_F(RunsFolder, FiveRunsGiveTheReportByteForByte) {
  save_five_runs();
  EXPECT_EQ(multi_run_report_text(folder_ / "runs"), expected_report());
  EXPECT_TRUE(fs::exists(folder_ / "runs" / "kaputt.json"));  // skipped, never deleted
}

TEST_F(RunsFolder, TheProgramPrintsTheReportOfTheRunsBesideIt) {
  save_five_runs();
  // No overwrite option is needed: SetUp starts from an empty folder.
  fs::copy_file(QUORVALEN_BINARY, folder_ / "quorvalen");
  // Unlike run_copy, there is no timeout and standard error is not captured, so only the report
  // reaches out.txt.
  std::string command = (folder_ / "quorvalen").string() + " --report > " + (folder_ / "out.txt").string();
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(folder_ / "out.txt"), expected_report());
}

TEST_F(RunsFolder, OddEntriesCountAsUnreadableBesideTheRealRun) {
  // The report of the one good run alone is the baseline for every odd entry.
  save(hand_made_run(0), "lauf0.json");
  const std::string alone = multi_run_report_text(folder_ / "runs");
  const std::string skipped_line = "1 Datei(en) uebersprungen: nicht lesbar oder beschaedigt.\n\n";
  // Entries are tried one at a time and each is removed before the next, so each report has
  // exactly one skipped file.
  for (const OddEntry& entry : ODD_ENTRIES) {
    SCOPED_TRACE(entry.name);
    const fs::path path = folder_ / "runs" / entry.name;
    entry.make(path);
    std::string text = multi_run_report_text(folder_ / "runs");
    const std::size_t at = text.find(skipped_line);
    ASSERT_NE(at, std::string::npos) << text;
    // Removing the one skipped line must give back the baseline, so the odd entry changes nothing
    // else in the report.
    EXPECT_EQ(text.erase(at, skipped_line.size()), alone);
    fs::remove(path);
  }
}

TEST_F(RunsFolder, TheProgramSkipsOddEntriesAtOnce) {
  save_five_runs();
  const std::size_t odd = place_odd_entries();
  EXPECT_EQ(run_copy("--report"), 0);
  std::string expected = expected_report();
  const std::string kaputt_only = "1 Datei(en) uebersprungen";
  // The expected skip count is the odd entries plus kaputt.json; five entries without the kernel
  // log give 6.
  expected.replace(expected.find(kaputt_only), kaputt_only.size(),
                   std::to_string(odd + 1) + " Datei(en) uebersprungen");
  EXPECT_EQ(read_text(folder_ / "out.txt"), expected);
}

// What the report skips, the store's list of files it does not send names: the same entries.
TEST_F(RunsFolder, RetryListsTheEntriesTheReportSkips) {
  save_five_runs();
  const std::size_t odd = place_odd_entries();
  ::setenv("QUORVALEN_RUNS", "1", 1);
  const int exit_code = run_copy("--retry");
  ::unsetenv("QUORVALEN_RUNS");
  EXPECT_EQ(exit_code, 0);
  const std::string out = read_text(folder_ / "out.txt");
  std::vector<fs::path> skipped = {folder_ / "runs" / "kaputt.json"};
  for (const OddEntry& entry : ODD_ENTRIES) skipped.push_back(folder_ / "runs" / entry.name);
  if (odd > std::size(ODD_ENTRIES)) skipped.push_back(folder_ / "runs" / "kernel.json");
  // The expected paths are sorted, each indented by two blanks, and must follow the header
  // directly in that order.
  std::sort(skipped.begin(), skipped.end());
  std::string listed;
  for (const fs::path& path : skipped) listed += "  " + path.string() + "\n";
  const std::string header = "\n" + std::to_string(odd + 1) +
                             " weitere Datei(en) in runs/ lassen sich nicht lesen oder haben\n"
                             "         keine Messwerte und werden nicht gesendet:\n";
  const std::size_t at = out.find(header);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.compare(at + header.size(), listed.size(), listed), 0) << out;
}

TEST_F(RunsFolder, NoReadableRunNamesTheFolderAndTheSkippedFiles) {
  // With no readable run, the report names the folder and the number of skipped files instead of
  // showing tables.
  std::ofstream(folder_ / "runs" / "kaputt.json") << "[";
  EXPECT_EQ(multi_run_report_text(folder_ / "runs"),
            "Keine lesbaren Laeufe in " + (folder_ / "runs").string() +
                ".\n1 Datei(en) uebersprungen — nicht lesbar oder beschaedigt.\n");
}

TEST_F(RunsFolder, DifferentProcedureProcessorOrWorkloadMakeSeparateGroups) {
  // Each other run differs from base in one key, so four groups with four distinct headers must
  // appear.
  quorvalen::Run base = hand_made_run(0);
  quorvalen::Run other_cpu = hand_made_run(1);
  // With no slug, the header shows the model text instead.
  other_cpu.hardware.cpu.slug.reset();
  other_cpu.hardware.cpu.model = "Intel Core i5";
  quorvalen::Run other_workload = hand_made_run(2);
  // With no workload hash, the header shows ohne.
  other_workload.integrity.workload_hash.reset();
  quorvalen::Run other_procedure = hand_made_run(3);
  // This header shows 22 while the other runs' headers show 23.
  other_procedure.bench_version = 22;
  for (const auto* run : {&base, &other_cpu, &other_workload, &other_procedure}) save(*run, run->run_id + ".json");
  std::string text = multi_run_report_text(folder_ / "runs");
  for (const char* header : {"Messverfahren 23 · Riegel 00c0ffee00c0ffee · CPU amd-ryzen-7-7800x3d",
                             "Messverfahren 23 · Riegel 00c0ffee00c0ffee · CPU Intel Core i5",
                             "Messverfahren 23 · Riegel ohne · CPU amd-ryzen-7-7800x3d",
                             "Messverfahren 22 · Riegel 00c0ffee00c0ffee · CPU amd-ryzen-7-7800x3d"}) {
    EXPECT_NE(text.find(header), std::string::npos) << header;
  }
}

// Every line of the table that starts with `header` ends its cell of `column` where the
// header's title of that column ends (all cells here are ASCII).
void expect_column_in_line(const std::string& text, const std::string& header, const std::string& column,
                           const std::vector<std::string>& rows) {
  // Skips lines until one starts with header, and takes the position where the column title ends
  // in it. The next rows.size() lines must each start with the given row text, hold a non-blank
  // just before that position and a blank at it, so cells end where their title ends.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line) && line.rfind(header, 0) != 0) {
  }
  const std::size_t end = line.find(column) + column.size();
  // end is only used once the title has been found; the ASSERT returns from the function before
  // the rows are checked.
  ASSERT_NE(line.find(column), std::string::npos) << header;
  for (std::size_t i = 0; i < rows.size() && std::getline(lines, line); ++i) {
    EXPECT_EQ(line.rfind(rows[i], 0), 0u) << line;
    EXPECT_TRUE(line.size() > end && line[end] == ' ' && line[end - 1] != ' ') << column << " out of line: " << line;
  }
}

TEST_F(RunsFolder, LongMediansWidenTheirColumnAndEveryColumnStaysInLine) {
  for (int i = 0; i < 2; ++i) {
    quorvalen::Run run =
        new_run_record("RUN" + std::to_string(i), "TOKEN", "2026-12-0" + std::to_string(i + 1) + "T10:00:00Z");
    // Each run holds a single raw sample.
    run.results.push_back(result("cpu_int_scalar_1t", "ops_s", 100 + i, true, true, {100}));
    // A drive median near 25e12 and scaling values near 9e10 give number texts much longer than
    // those for 100, so the widths must follow the longest cell.
    run.results.push_back(result("ssd_seq_read", "bytes_s", 25e12 + i, true, true, {25e12}));
    Scaling scaling;
    scaling.core = "cpu_mem_bw";
    scaling.unit = "bytes_s";
    scaling.points = {{1, 4.5e10}, {2, 9e10 + i}};
    run.scaling = scaling;
    save(run, run.run_id + ".json");
  }
  const std::string text = multi_run_report_text(folder_ / "runs");
  for (const char* column : {"Median", "Einheit", "Spanne"}) {
    expect_column_in_line(text, "Kern ", column, {"cpu_int_scalar_1t", "ssd_seq_read"});
  }
  for (const char* column : {"Median", "Faktor", "Spanne"}) {
    // Scaling rows start with the thread count right-aligned under the two-blank-indented Threads
    // title.
    expect_column_in_line(text, "  Threads", column, {"        1", "        2"});
  }
}

TEST(ReportDevices, TwinCardsAreNumberedInSlotOrderAndKeepTheirRows) {
  quorvalen::Run run;
  // The cards are added in the order _g1, empty, _x; every model text carries blanks at both ends.
  for (const char* suffix : {"_g1", "", "_x"}) {
    Gpu card;
    card.measured = true;
    card.suffix = suffix;
    card.model = " RTX 4070 ";
    run.hardware.gpu.push_back(card);
  }
  Gpu ignored;
  ignored.measured = true;
  ignored.ignored = true;
  ignored.suffix = "_g2";
  run.hardware.gpu.push_back(ignored);
  // Cards are sorted by their suffix's slot number, so the empty suffix comes first and _x, which
  // has no number, comes last. Names get #1 to #3 after the trimmed model, and the ignored card is
  // left out.
  RunDevices devices = report_devices(run);
  ASSERT_EQ(devices.cards.size(), 3u);
  EXPECT_EQ(devices.cards[0], (std::pair<std::string, std::string>{"", "RTX 4070#1"}));
  EXPECT_EQ(devices.cards[1], (std::pair<std::string, std::string>{"_g1", "RTX 4070#2"}));
  EXPECT_EQ(devices.cards[2], (std::pair<std::string, std::string>{"_x", "RTX 4070#3"}));
  // A kernel whose suffix names a known card is keyed by that card's numbered name. An unknown
  // slot such as _g7 falls back to the suffix text. CPU kernels group by their thread and CCD
  // tail, and drive kernels group under ssd.
  EXPECT_EQ(report_kernel_group("gpu_mem_linear_g1", devices).row_key, "gpu_mem_linear[RTX 4070#2]");
  EXPECT_EQ(report_kernel_group("gpu_mem_linear_g1", devices).drift_group, "gpu[RTX 4070#2]");
  EXPECT_EQ(report_kernel_group("gpu_mem_linear_g7", devices).drift_group, "gpu[g7]");
  EXPECT_EQ(report_kernel_group("cpu_fp_simd_1t_ccd0", devices).drift_group, "1t_ccd0");
  EXPECT_EQ(report_kernel_group("ssd_seq_read", devices).drift_group, "ssd");
}

TEST(ReportVerdict, LimitsByKindOfKernel) {
  // The same values pass for a drive kernel but fail GPU kernels above 4 % and the latency kernel
  // above 5 %; a narrow 2 % band passes memory bandwidth.
  const std::vector<double> wide = {94, 100, 100, 100, 106};  // band 7.2 %
  EXPECT_EQ(report_verdict("cpu_mem_bw_nt", {99, 100, 100, 100, 101}, std::nullopt), "bestanden");
  EXPECT_EQ(report_verdict("ssd_seq_read", wide, std::nullopt), "bestanden");
  EXPECT_EQ(report_verdict("gpu_fp32[x]", wide, std::nullopt), "durchgefallen (ueber 4 %)");
  EXPECT_EQ(report_verdict("cpu_mem_lat_1t", wide, std::nullopt), "durchgefallen (ueber 5 %)");
  // Two values are too few for any verdict.
  EXPECT_EQ(report_verdict("cpu_int_scalar_1t", {100, 101}, std::nullopt),
            "noch kein Urteil (unter 3 brauchbaren Laeufen)");
  // A plus sign before the slot digits is accepted; _q1 is not read as a slot and gives the 32-bit
  // maximum, which sorts it after every numbered slot.
  EXPECT_EQ(report_suffix_number("_g+12"), 12u);
  EXPECT_EQ(report_suffix_number("_q1"), 4294967295u);
}

}  // namespace
}  // namespace quorvalen
