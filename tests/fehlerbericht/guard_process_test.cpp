// The guard as a process: the built program in guard mode fed through its pipe, and a real
// measuring process (fehlerbericht_fake_run) that starts its guard and then fails or ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "fehlerbericht/fault_report_json.h"
#include "fehlerbericht/test_support.h"
#include "plattform/process.h"

namespace quorvalen {
namespace {

using testing_support::parse_or_null;
using testing_support::read_text;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::top_level_keys;

// Collects the ".json" files directly inside the folder. The error_code overload turns a missing
// folder into an empty list instead of an exception. The extension test is case-sensitive, so
// ".JSON" files are not counted. The order is the directory's own, so callers only rely on the
// count or on a single entry.
std::vector<std::filesystem::path> reports_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  return files;
}

// The text must go out in one write call that reports its full size. SIGPIPE is ignored by the
// callers, so writing to a guard that has already quit fails here rather than killing the test
// binary.
void write_all(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Retries waitpid only while a signal interrupts it (EINTR). It returns the raw wait status for
// the WIFEXITED/WIFSIGNALED checks.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Gone or a zombie nobody has reaped yet: either way it does nothing any more.
bool process_gone(pid_t pid) {
  // An empty read means the /proc entry could not be opened, which is taken as the process being
  // gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last ')' is used because the command name in parentheses may itself contain ')'. The state
  // letter follows it, so "1234 (guard) Z 1 ..." matches ") Z ".
  auto paren = text.rfind(')');
  return text.empty() || (paren != std::string::npos && text.compare(paren, 4, ") Z ") == 0);
}

// Guard mode of the built program. Process id 1 is never the guard's parent, so the guard
// watches no process and finishes as soon as its input is over.
class GuardMode : public ::testing::Test {
 protected:
  TempFolder home;
  // The ScopedEnv members set these variables before SetUp spawns the guard, so the child inherits
  // them. They are restored when the fixture is destroyed.
  ScopedEnv store{"LOCALAPPDATA", home.path().string()};
  ScopedEnv fast{"QUORVALEN_TEST_GUARD_MS_PER_S", "10"};
  std::filesystem::path folder = home.path() / "reports";
  ChildWithInput guard;

  void SetUp() override {
    // Without this, writing to a pipe whose reader has quit (as after invalid input) would kill
    // the test process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // The arguments are guard mode, "1" as the process id to watch, and the folder where reports
    // are written.
    auto child = spawn_with_input_pipe(QUORVALEN_BINARY, {"--waechter", "1", folder.string()});
    ASSERT_TRUE(child) << child.fehler();
    guard = *child;
  }
  // Closing the write end is what signals end of input to the guard. Setting -1 keeps a second
  // call from closing the descriptor again.
  int finish() {
    if (guard.input_fd >= 0) close(guard.input_fd);
    guard.input_fd = -1;
    return wait_for(guard.pid);
  }
};

// 3000 lines of about 130 bytes each give roughly 390 KB of trail. The 100 random symbols per line
// leave deflate little to squeeze, so the report can only meet REPORT_DEFLATE_LIMIT by shortening
// the trail. That is why "shortened: hergang" is expected.
TEST_F(GuardMode, APanicGivesOneCompactReportWithinTheSizeLimit) {
  // Seed 1 makes the random text the same on every run, so the result does not vary.
  std::mt19937 random(1);
  std::string lines;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // random() % 32 picks one of the 32 characters in the literal.
    for (int k = 0; k < 100; ++k) text += "0123456789ABCDEFGHJKMNPQRSTVWXYZ"[random() % 32];
    lines += R"({"s":)" + std::to_string(i) + R"(.5,"t":"line","x":")" + text + "\"}\n";
  }
  write_all(guard.input_fd, lines);
  write_all(guard.input_fd, R"({"t":"values","v":[{"core":"cpu_branch_1t","median":3.0,"unit":"ops_s"}]})"
                            "\n");
  // The panic comes last, after one values message, so the report kind is "panic" and "measured"
  // holds exactly the one value.
  write_all(guard.input_fd, R"({"location":"runner.cpp:41","message":"panicked at …","t":"panic"})"
                            "\n");
  int status = finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto files = reports_in(folder);
  ASSERT_EQ(files.size(), 1u);  // the server is unreachable in tests: the report waits
  std::string json = read_text(files[0]);
  // top_level_keys keeps the written order, so this checks the order of the keys as well as the
  // set.
  EXPECT_EQ(top_level_keys(json),
            (std::vector<std::string>{"report_version", "report_id", "kind", "created_at", "versions", "system",
                                      "hardware", "fault", "hang", "rejected", "telemetry_last", "measured", "chain",
                                      "stack", "hergang", "shortened"}));
  // The file is written compact, on a single line.
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_LE(raw_deflate_size(json), REPORT_DEFLATE_LIMIT);
  JsonValue report = parse_or_null(json);
  EXPECT_EQ(report.find("kind")->as_string(), "panic");
  // The file name is the report id plus ".json".
  EXPECT_EQ(files[0].stem(), report.find("report_id")->as_string());
  EXPECT_EQ(report.find("shortened")->as_string(), "shortened: hergang");
  EXPECT_EQ(report.find("measured")->as_array().size(), 1u);
}

// An "ende" message after a panic cancels it: the guard exits without leaving any report.
TEST_F(GuardMode, EndeAfterAPanicFilesNothing) {
  write_all(guard.input_fd, R"({"message":"panicked at …","t":"panic"})"
                            "\n"
                            R"({"t":"ende"})"
                            "\n");
  finish();
  EXPECT_TRUE(reports_in(folder).empty());
}

TEST_F(GuardMode, InvalidUtf8EndsTheInputAtOnce) {
  write_all(guard.input_fd, R"({"message":"panicked at …","t":"panic"})"
                            "\n"
                            "\xFF\xFE\n");
  // The invalid bytes alone end the guard's input. It exits and files the earlier panic while the
  // test still holds the write end open; finish() then only closes that end.
  int status = wait_for(guard.pid);  // the pipe is still open
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reports_in(folder).size(), 1u);
  finish();
}

// A measuring process with its own guard, ended in different ways.
TEST(GuardWatchesARealRun, FailuresGetTheirReportAndACleanRunLeavesNothing) {
  struct Case {
    const char* how;
    int term_signal;   // 0: exits normally
    const char* kind;  // nullptr: no report
    const char* code;
  };
  // Each case sets how the fake run ends, the signal its wait status must show, the expected
  // report kind and the expected fault code. Only crash and abort carry a code. A clean end and an
  // interrupt leave no report, and a hang ends with the run killed by SIGKILL.
  const Case cases[] = {{"clean", 0, nullptr, nullptr},
                        {"crash", SIGSEGV, "exception", "0xC0000005"},
                        {"abort", SIGABRT, "exception", "0x40000015"},
                        {"panic", 0, "panic", nullptr},
                        {"hang", SIGKILL, "hang", nullptr},
                        {"interrupt", SIGINT, nullptr, nullptr}};
  signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case gets its own home, store, temp folder and environment, so guard.pid, reports and
    // temp folders from one case cannot affect the next. The ScopedEnvs restore the old values at
    // the end of each iteration.
    TempFolder home;
    ScopedEnv store{"LOCALAPPDATA", home.path().string()};
    ScopedEnv runs{"QUORVALEN_RUNS", std::nullopt};
    ScopedEnv fast{"QUORVALEN_TEST_GUARD_MS_PER_S", "10"};
    ScopedEnv temp{"TMPDIR", home.path().string()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", std::nullopt};
    // The private temporary folder a run makes: a crashed run removes it empty on its way out.
    const std::filesystem::path private_temp = home.path() / ("quorvalen-" + std::to_string(getuid()));
    // The folder is made beforehand so that the cases with a fault code can check the run removed
    // it on its way out.
    ASSERT_TRUE(std::filesystem::create_directory(private_temp));
    auto run = spawn_with_input_pipe(FAKE_RUN_BINARY, {c.how});
    ASSERT_TRUE(run);
    // The run is fed nothing, so its input is closed at once.
    close(run->input_fd);
    int status = wait_for(run->pid);
    if (c.term_signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.term_signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << status;
    }

    // The guard is not a child of the test and cannot be waited on. Its id comes from guard.pid,
    // which the run writes under home, and the test polls /proc until the guard is gone.
    pid_t guard_pid = std::stoi(read_text(home.path() / "guard.pid"));
    // At most 1200 rounds of 50 ms, so the test waits about 60 s for the guard to disappear.
    for (int i = 0; i < 1200 && !process_gone(guard_pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(process_gone(guard_pid));  // no guard is left over
    if (c.code != nullptr) EXPECT_FALSE(std::filesystem::exists(private_temp));

    // The store lies under LOCALAPPDATA, with the reports in Quorvalen/reports.
    auto files = reports_in(home.path() / "Quorvalen" / "reports");
    if (c.kind == nullptr) {
      EXPECT_TRUE(files.empty());
      EXPECT_FALSE(std::filesystem::exists(home.path() / "Quorvalen"));  // empty store folders removed
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    JsonValue report = parse_or_null(read_text(files[0]));
    EXPECT_EQ(report.find("kind")->as_string(), c.kind);
    EXPECT_EQ(report.find("hergang")->as_array().at(0).find("text")->as_string(), "CPU-Kern cpu_int_scalar_1t");
    if (c.code != nullptr) {
      EXPECT_EQ(report.find("fault")->find("code")->as_string(), c.code);
      // Only the type of the offset is checked, because its value depends on where the run was
      // loaded.
      EXPECT_TRUE(report.find("fault")->find("offset")->kind() == JsonValue::Kind::String);
    }
    if (std::string(c.how) == "crash") {
      EXPECT_EQ(report.find("fault")->find("module")->as_string(), "fehlerbericht_fake_run");
    }
    if (std::string(c.how) == "panic") {
      EXPECT_TRUE(report.find("fault")->find("location")->as_string().starts_with("fake_run.cpp:"));
    }
    if (std::string(c.how) == "hang") {
      EXPECT_EQ(report.find("hang")->find("step")->as_string(), "GPU-Kern gpu_fp32 startet");
    }
  }
}

}  // namespace
}  // namespace quorvalen
