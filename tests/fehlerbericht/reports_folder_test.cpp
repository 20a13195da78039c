/*
 * Tests the reports folder. It covers resending pending reports in name order, refusing any folder
 * that is a link or writable by others, and deleting or moving aside refused reports. It also
 * covers building and filing reports from a run. FakeServer takes the place of the network: each
 * call records the body it was given and returns the next scripted verdict, or Sent once the
 * script is used up. The fixture points LOCALAPPDATA at a temporary home, unsets QUORVALEN_RUNS
 * (local mode) and creates Quorvalen/reports with owner-only permissions before each test.
 */
#include "fehlerbericht/reports_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fehlerbericht/hergang.h"
#include "fehlerbericht/test_support.h"
#include "util/log_line.h"

namespace quorvalen {
namespace {

using testing_support::parse_or_null;
using testing_support::read_text;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Creates any missing parent folders and overwrites the file. Binary mode writes the bytes
// unchanged.
void put_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted so comparisons do not depend on directory order. Byte order puts "." before "0" before
// "1", so ".json" sorts first and "1.json" comes after every name that starts with zeros. A
// missing folder throws.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Answers with a fixed verdict per call in turn and keeps the bodies it was given.
struct FakeServer {
  explicit FakeServer(std::vector<ReportVerdict> answers = {}) : verdicts(std::move(answers)) {}
  std::vector<ReportVerdict> verdicts;
  std::vector<std::string> bodies;
  // The lambda captures this, so the FakeServer must outlive every sender it hands out.
  ReportSender sender() {
    return [this](const std::string& body) {
      bodies.push_back(body);
      // After the push, bodies.size() is the number of this call. Call n gets verdicts[n-1] while
      // the script lasts, so with {Later} the first call returns Later and the second returns
      // Sent.
      return verdicts.size() >= bodies.size() ? verdicts[bodies.size() - 1] : ReportVerdict::Sent;
    };
  }
};

class ReportsFolder : public ::testing::Test {
 protected:
  // owner_all sets exactly rwx for the owner, matching what the program creates whatever the umask
  // is. The folder-check test calls SetUp again after removing the store.
  void SetUp() override {
    // As the program creates them, whatever the test's umask.
    for (const auto& made : {folder.parent_path(), folder}) {
      std::filesystem::create_directories(made);
      std::filesystem::permissions(made, std::filesystem::perms::owner_all);
    }
  }
  TempFolder home;
  ScopedEnv store{"LOCALAPPDATA", home.path().string()};
  ScopedEnv local{"QUORVALEN_RUNS", std::nullopt};
  std::filesystem::path folder = home.path() / "Quorvalen" / "reports";
};

// A report id that ends in the given letter.
std::string report_id(char last) { return std::string(25, '0') + last; }
// 25 zeros plus one letter make the 26-character shape of a report id, the same length checked for
// new reports.
std::string report_name(char last) { return report_id(last) + ".json"; }

// Seven reports, G down to A, are written together with decoys. The decoys are a ".part" file, a
// bare ".json", a short "1.json", an upper-case ".JSON", a folder named like a report and a link
// named like a report. Only the five smallest real names, A to E, are sent, in name order, and
// each is deleted after its Sent verdict. F, G and every decoy stay.
TEST_F(ReportsFolder, ResendSendsTheFiveSmallestNamesAndSkipsWhatIsNoReport) {
  for (char c : std::string("GFEDCBA")) put_file(folder / report_name(c), std::string(1, c));
  put_file(folder / (report_name('0') + ".part"), "half");
  put_file(folder / ".json", "no name");
  put_file(folder / "1.json", "not named like a report");
  put_file(folder / (report_id('1') + ".JSON"), "upper case");
  std::filesystem::create_directories(folder / report_name('2'));
  // The link points at report A, which is sent and deleted. The link named '3' is still left alone
  // and is never sent as a sixth report.
  std::filesystem::create_symlink(folder / report_name('A'), folder / report_name('3'));

  FakeServer server;
  std::vector<std::string> sent;
  for (char c : std::string("ABCDE")) sent.push_back("Error report sent: " + report_id(c));
  EXPECT_EQ(resend_pending_reports(server.sender()), sent);
  // Each body is the file's content, so the bodies show which files were sent and in what order.
  EXPECT_EQ(server.bodies, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{".json", report_name('0') + ".part", report_id('1') + ".JSON", report_name('2'),
                                      report_name('3'), report_name('F'), report_name('G'), "1.json"}));
}

// In every case resend and write refuse the folder, and nothing in "elsewhere" is read, sent,
// written or deleted. The first case makes reports a link. The second makes the store folder a
// link, with reports inside it also a link. The third makes reports writable by others while it
// holds a real report.
TEST_F(ReportsFolder, AFolderThatIsNotTheUsersOwnIsNeitherReadNorWrittenNorEmptied) {
  const std::filesystem::path elsewhere = home.path() / "elsewhere";
  put_file(elsewhere / report_name('A'), "A");
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"reports is a link",
       [&] {
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory_symlink(elsewhere, folder);
       }},
      {"store folder is a link",
       [&] {
         std::filesystem::remove_all(folder.parent_path());
         // The link is made before its target exists; the next line creates the target.
         std::filesystem::create_directory_symlink(home.path() / "linked", folder.parent_path());
         std::filesystem::create_directories(home.path() / "linked");
         std::filesystem::create_directory_symlink(elsewhere, folder);
       }},
      {"reports writable by others",
       [&] {
         std::filesystem::permissions(folder, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
         put_file(folder / report_name('B'), "B");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a link itself and does not follow it, so the "elsewhere" target survives
    // the reset between cases.
    std::filesystem::remove_all(folder.parent_path());
    std::filesystem::remove_all(home.path() / "linked");
    SetUp();
    c.prepare();
    FakeServer server;
    EXPECT_TRUE(resend_pending_reports(server.sender()).empty());
    EXPECT_TRUE(server.bodies.empty());
    EXPECT_FALSE(write_report_file(folder, report_id('C'), "C").ok());
    EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{report_name('A')});
  }
}

// The Later verdict for A stops the whole pass. B is never offered, and both files stay for the
// next attempt.
TEST_F(ReportsFolder, ResendStopsAtTheFirstReportThatMustWait) {
  put_file(folder / report_name('A'), "A");
  put_file(folder / report_name('B'), "B");
  FakeServer server({ReportVerdict::Later});
  EXPECT_TRUE(resend_pending_reports(server.sender()).empty());
  EXPECT_EQ(server.bodies.size(), 1u);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{report_name('A'), report_name('B')}));
}

// In local mode a Refused report is deleted. With QUORVALEN_RUNS set to "1" it is moved into the
// "rejected" subfolder with its content unchanged.
TEST_F(ReportsFolder, ARefusedReportIsDeletedLocallyAndMovedAsideInRunsMode) {
  put_file(folder / report_name('A'), "A");
  FakeServer local_server({ReportVerdict::Refused});
  EXPECT_TRUE(resend_pending_reports(local_server.sender()).empty());
  EXPECT_TRUE(names_in(folder).empty());

  ScopedEnv runs_mode{"QUORVALEN_RUNS", "1"};
  put_file(folder / report_name('B'), "B");
  FakeServer runs_server({ReportVerdict::Refused});
  resend_pending_reports(folder, runs_server.sender());
  EXPECT_EQ(read_text(folder / "rejected" / report_name('B')), "B");
  EXPECT_FALSE(std::filesystem::exists(folder / report_name('B')));
}

// Builds a run with one result, CPU and GPU readings and diagnostics. Control bytes sit in the
// device name ("\x01") and in the failed-card name (tab), so the tests can check that report texts
// turn them into spaces.
Run sample_run() {
  // The first id is checked as run_id in the rejected report. The second must never appear
  // anywhere in that report's body.
  Run run = new_run_record("0123456789ABCDEFGHJKMNPQRS", "ZYXWVTSRQPNMKJHGFEDCBA9876", "2026-12-14T06:00:00Z");
  CoreResult result;
  result.core = "cpu_int_scalar_1t";
  result.unit = "ops_s";
  result.median = 2.5e9;
  result.raw = {1.0, 2.0};
  result.segments = {1.0};
  run.results.push_back(result);
  TelemetrySource cpu;
  cpu.source = "rapl";
  Series clock;
  clock.end = 4100.0;
  clock.max = 4500.0;
  cpu.clock_mhz = clock;
  TelemetrySource card;
  card.device = "Karte\x01X";
  Series temperature;
  temperature.max = 70.0;
  card.temp_c = temperature;
  card.throttle_reasons = {ThrottleReason{"power", 3}};
  run.telemetry.cpu = cpu;
  run.telemetry.gpu = {card};
  Diagnostics diagnostics;
  diagnostics.backend = "vulkan";
  diagnostics.gpu_failed = {"Karte\tY"};
  diagnostics.dropped = {DroppedCore{"gpu_q4", "zu langsam"}};
  run.diagnostics = diagnostics;
  return run;
}

TEST_F(ReportsFolder, ReportFromARunCarriesItsValuesReadingsAndTrail) {
  // The log ring is emptied first, so the one recorded line is the first trail entry.
  reset_log_ring();
  record_log_line("CPU-Teil beginnt");
  Fehlerbericht report = new_fault_report("partial", sample_run());

  EXPECT_EQ(report.kind, "partial");
  EXPECT_EQ(report.report_id.size(), 26u);
  EXPECT_TRUE(report.created_at.ends_with(":00Z"));
  ASSERT_EQ(report.measured.size(), 1u);
  EXPECT_EQ(report.measured[0].median, 2.5e9);
  ASSERT_EQ(report.telemetry_last.size(), 2u);
  EXPECT_FALSE(report.telemetry_last[0].device);
  EXPECT_EQ(report.telemetry_last[0].clock_mhz, 4100.0);  // end before max
  EXPECT_EQ(report.telemetry_last[1].device, "Karte X");
  EXPECT_EQ(report.telemetry_last[1].temp_c, 70.0);  // no end: the max
  EXPECT_EQ(report.telemetry_last[1].throttle, std::vector<std::string>{"power"});

  // The trail starts with the logged lines and ends with three diagnostics lines: backend, failed
  // GPUs and dropped cores. The diagnostics lines carry t_s -1.
  ASSERT_GE(report.hergang.size(), 4u);
  EXPECT_EQ(report.hergang.front().text, "CPU-Teil beginnt");
  EXPECT_GE(report.hergang.front().t_s, 0.0);
  const auto n = report.hergang.size();
  EXPECT_EQ(report.hergang[n - 3].text, "backend: vulkan");
  EXPECT_EQ(report.hergang[n - 2].text, "gpu failed: Karte Y");  // cleaned like every report text
  EXPECT_EQ(report.hergang[n - 1].text, "dropped gpu_q4: zu langsam");
  EXPECT_EQ(report.hergang[n - 1].t_s, -1.0);
}

// With the Later verdict the report is not sent, and the file keeps exactly the body that was
// offered. The code "stale\x7f" arrives as "stale". The embedded run loses its delete token, its
// telemetry and the raw and segment values of each result, but keeps the median.
TEST_F(ReportsFolder, RejectedReportCarriesTheRunWithoutSecretsOrRawValues) {
  FakeServer server({ReportVerdict::Later});
  FiledReport filed = file_rejected_report(sample_run(), "stale\x7f", "Version zu alt", server.sender());
  EXPECT_FALSE(filed.sent);
  ASSERT_EQ(server.bodies.size(), 1u);
  EXPECT_EQ(read_text(folder / (filed.report_id + ".json")), server.bodies[0]);  // waits for the next start

  JsonValue report = parse_or_null(server.bodies[0]);
  EXPECT_EQ(report.find("kind")->as_string(), "rejected");
  EXPECT_EQ(report.find("chain")->as_string(), "Version zu alt");
  const JsonValue* rejected = report.find("rejected");
  EXPECT_EQ(rejected->find("code")->as_string(), "stale");
  const JsonValue* run = rejected->find("run");
  ASSERT_TRUE(run != nullptr && run->is_object());
  EXPECT_EQ(run->find("run_id")->as_string(), "0123456789ABCDEFGHJKMNPQRS");
  EXPECT_EQ(run->find("delete_token"), nullptr);
  EXPECT_EQ(run->find("telemetry"), nullptr);
  const JsonValue& result = run->find("results")->as_array().at(0);
  EXPECT_EQ(result.find("raw"), nullptr);
  EXPECT_EQ(result.find("segments"), nullptr);
  EXPECT_NE(result.find("median"), nullptr);
  EXPECT_EQ(server.bodies[0].find("ZYXWVTSRQPNMKJHGFEDCBA9876"), std::string::npos);
}

TEST_F(ReportsFolder, AReportThatCannotBeWrittenIsStillSent) {
  // A plain file where the store folder belongs makes writing fail. The report is still sent and
  // counts as sent.
  put_file(home.path() / "Quorvalen", "a file where the store folder should be");
  FakeServer server({ReportVerdict::Sent});
  FiledReport filed = file_partial_report(sample_run(), server.sender());
  EXPECT_TRUE(filed.sent);
  EXPECT_EQ(server.bodies.size(), 1u);
}

// The second window report in the same process sends nothing. The newline in the chain becomes a
// space, and a Sent verdict leaves no file behind.
TEST_F(ReportsFolder, ASentReportLeavesNoFileAndWindowReportsComeOncePerProcess) {
  FakeServer server({ReportVerdict::Sent, ReportVerdict::Sent});
  file_window_report("Fenster\nfehlt", server.sender());
  file_window_report("noch einmal", server.sender());
  ASSERT_EQ(server.bodies.size(), 1u);
  JsonValue report = parse_or_null(server.bodies[0]);
  EXPECT_EQ(report.find("kind")->as_string(), "window");
  EXPECT_EQ(report.find("chain")->as_string(), "Fenster fehlt");
  EXPECT_TRUE(names_in(folder).empty());
}

}  // namespace
}  // namespace quorvalen
