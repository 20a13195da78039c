/*
 * Tests the guard's parts one at a time. handle_guard_message folds JSON lines into a
 * WaechterZustand. read_guard_input turns pipe bytes into LineChannel texts. watch_process reads
 * that channel, asks a WatchedProcess about its state and, under GuardTiming, decides whether to
 * call the sender with a report and of which kind. HangClock counts silence, and
 * build_guard_report picks the chain. In the real flow, bytes pass from the pipe through
 * read_guard_input into the channel, and watch_process applies each line to its state until the
 * input ends or a deadline decides. The GuardWatch fixture swaps in FakeProcess for the process
 * and a recording lambda for the sender.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "fehlerbericht/test_support.h"
#include "fehlerbericht/waechter/guard_input.h"
#include "fehlerbericht/waechter/guard_reports.h"
#include "fehlerbericht/waechter/hang_clock.h"
#include "fehlerbericht/waechter/run_guard.h"
#include "fehlerbericht/waechter/waechter_zustand.h"

namespace quorvalen {
namespace {

using testing_support::parse_or_null;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Applies each line in order to a fresh state.
WaechterZustand after(const std::vector<std::string>& lines) {
  WaechterZustand state;
  for (const std::string& line : lines) handle_guard_message(state, line);
  return state;
}

// Measuring is turned on first, and the second message decides. Only the JSON literal true keeps
// it on; a string, a number or a missing "on" turns it off.
TEST(GuardMessages, OnlyTheLiteralTrueTurnsMeasuringOn) {
  const std::pair<const char*, bool> cases[] = {{R"({"t":"messen","on":true})", true},
                                                {R"({"t":"messen","on":"true"})", false},
                                                {R"({"t":"messen","on":1})", false},
                                                {R"({"t":"messen"})", false}};
  for (const auto& [line, measuring] : cases) {
    EXPECT_EQ(after({R"({"t":"messen","on":true})", line}).measuring, measuring) << line;
  }
}

TEST(GuardMessages, UnusableLinesChangeNothing) {
  WaechterZustand state = after({"kein json", "[1,2]", R"({"x":1})", R"({"t":5})", R"({"t":"neu"})", ""});
  EXPECT_TRUE(state.hergang.empty());
  EXPECT_FALSE(state.ended || state.measuring || state.last_panic || state.last_exception);
}

// A null "s" gives time 0, and a line without "x" gives an empty text.
TEST(GuardMessages, LinesBuildTheTrailWithTheirTimes) {
  WaechterZustand state =
      after({R"({"s":1.5,"t":"line","x":"a"})", R"({"s":null,"t":"line","x":"b"})", R"({"s":3,"t":"line"})"});
  ASSERT_EQ(state.hergang.size(), 3u);
  EXPECT_EQ(state.hergang[0].t_s, 1.5);
  EXPECT_EQ(state.hergang[1].t_s, 0.0);
  EXPECT_EQ(state.hergang[2].t_s, 3.0);
  EXPECT_EQ(state.hergang[2].text, "");
  EXPECT_EQ(state.last_line, "");
}

// A values message without "v" leaves the list alone. An entry without a median, or a "v" that is
// not an array, empties the whole list. A null median gives NaN for that entry only. Telemetry
// follows the same rules: a wrongly typed temp_c empties the list.
TEST(GuardMessages, ValueAndSensorListsAreReplacedOrEmptiedAsAWhole) {
  const std::string values =
      R"({"t":"values","v":[{"core":"a","unit":"ns","median":2},{"core":"b","unit":"ns","median":3.5}]})";
  EXPECT_EQ(after({values}).measured.size(), 2u);
  EXPECT_EQ(after({values, R"({"t":"values"})"}).measured.size(), 2u);  // no "v": unchanged
  EXPECT_TRUE(after({values, R"({"t":"values","v":[{"core":"a","unit":"ns"}]})"}).measured.empty());
  EXPECT_TRUE(after({values, R"({"t":"values","v":{}})"}).measured.empty());

  // A null median is a value that was not a number: only that value is unreadable.
  WaechterZustand nan =
      after({R"({"t":"values","v":[{"core":"a","unit":"ns","median":null},{"core":"b","unit":"ns","median":1}]})"});
  ASSERT_EQ(nan.measured.size(), 2u);
  EXPECT_TRUE(std::isnan(nan.measured[0].median));

  WaechterZustand tele = after({R"({"t":"tele","v":[{"source":"rapl"}]})"});
  ASSERT_EQ(tele.telemetry_last.size(), 1u);
  EXPECT_EQ(tele.telemetry_last[0].source, "rapl");
  EXPECT_FALSE(tele.telemetry_last[0].device || tele.telemetry_last[0].clock_mhz);
  EXPECT_TRUE(tele.telemetry_last[0].throttle.empty());
  EXPECT_TRUE(after({R"({"t":"tele","v":[{"source":"rapl"}]})", R"({"t":"tele","v":[]})"}).telemetry_last.empty());
  EXPECT_TRUE(after({R"({"t":"tele","v":[{"temp_c":"heiss"}]})"}).telemetry_last.empty());
}

TEST(GuardMessages, SystemMessagesReplaceBothBlocks) {
  const std::string system = R"({"t":"system","system":{"os":"Linux","form_factor":"desktop","gpu_backend":"vulkan"},)"
                             R"("hardware":{"cpu":{"vendor":"x"}}})";
  WaechterZustand first = after({system});
  ASSERT_TRUE(first.system);
  EXPECT_FALSE(first.system->vm);
  EXPECT_FALSE(first.system->power_plan);
  // The second message lacks form_factor and gpu_backend. It clears both system and hardware, not
  // only the system block.
  WaechterZustand second = after({system, R"({"t":"system","system":{"os":"Linux"}})"});
  EXPECT_FALSE(second.system);  // required members missing
  EXPECT_FALSE(second.hardware);
}

// Only the latest panic is kept. A null location leaves it without one, and an exception with no
// code gets the empty text.
TEST(GuardMessages, FailuresKeepTheLatestOfEachKind) {
  WaechterZustand state = after({R"({"t":"panic","message":"erste","location":"a.cpp:1"})",
                                 R"({"t":"panic","message":"zweite","location":null})", R"({"t":"exception"})"});
  EXPECT_EQ(state.last_panic->message, "zweite");
  EXPECT_FALSE(state.last_panic->location);
  EXPECT_EQ(state.last_exception->code, "");  // missing code: the empty text
}

// Feeds bytes through a real pipe and collects what the reader hands on.
std::vector<std::string> read_through_pipe(const std::string& bytes, bool& ended) {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([&] {
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
  });
  LineChannel channel;
  read_guard_input(ends[0], channel);
  writer.join();
  close(ends[0]);
  std::vector<std::string> texts;
  ended = false;
  while (true) {
    auto received = channel.receive_until(std::chrono::steady_clock::now());
    if (received.outcome != LineChannel::Outcome::Text) {
      ended = received.outcome == LineChannel::Outcome::Ended;
      return texts;
    }
    texts.push_back(received.text);
  }
}

TEST(GuardInput, LinesLoseTrailingWhiteSpaceAndBadUtf8EndsTheInput) {
  bool ended = false;
  // Trailing spaces, "\r", U+3000 and U+00A0 are stripped, while leading spaces and empty lines
  // stay. The last line counts even without a newline.
  EXPECT_EQ(read_through_pipe("  eins \r\n\nzwei\u3000\u00A0\ndrei", ended),
            (std::vector<std::string>{"  eins", "", "zwei", "drei"}));
  EXPECT_TRUE(ended);
  // "\xC3" must be followed by a continuation byte and "(" is not one. Reading stops there, and
  // the lines after it never arrive, but the channel still reports Ended.
  EXPECT_EQ(read_through_pipe("gut\n\xC3(\nnie gelesen\n", ended), std::vector<std::string>{"gut"});
  EXPECT_TRUE(ended);
}

TEST(GuardInput, ALineOverTheLimitIsDroppedWholeAndReadingGoesOn) {
  // A line of exactly GUARD_LINE_LIMIT bytes is kept. One more byte drops the whole line, and
  // reading goes on with the next one.
  const std::string at_limit(GUARD_LINE_LIMIT, 'x');
  const std::string over_limit = at_limit + "y";
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"eins\n" + over_limit + "\nzwei\n", {"eins", "zwei"}},
      {at_limit + "\n", {at_limit}},
      {"eins\n" + over_limit, {"eins"}},                         // cut off by the end of input
      {over_limit + "\xC3(\nzwei\n", {"zwei"}},                  // its bytes are never looked at
      {over_limit + over_limit + "\n" + over_limit + "\n", {}},  // longer than two reads
  };
  for (const auto& c : cases) {
    bool ended = false;
    const auto lines = read_through_pipe(c.bytes, ended);
    // Compared whole, never printed: the lines run to a mebibyte.
    EXPECT_TRUE(lines == c.lines) << c.bytes.size() << " bytes gave " << lines.size() << " lines";
    EXPECT_TRUE(ended);
  }
}

// A watched process the test controls.
struct FakeProcess : WatchedProcess {
  bool running = true;
  std::atomic<bool> halted = false;  // stopped, as by Ctrl+Z
  std::optional<std::uint32_t> code;
  std::atomic<bool> terminated = false;
  bool still_running() override { return running; }
  bool stopped() override { return halted; }
  // The timeout is ignored and the answer comes at once.
  bool wait_for_end(std::optional<std::chrono::milliseconds>) override { return !running; }
  // There is no exit code while running. terminate() sets the code to 9 and stops the process.
  std::optional<std::uint32_t> exit_code() override { return running ? std::nullopt : code; }
  void terminate() override {
    terminated = true;
    running = false;
    code = 9;
  }
};

class GuardWatch : public ::testing::Test {
 protected:
  // Every guard second is one millisecond here.
  GuardTiming timing = GuardTiming::scaled(1);
  TempFolder home;
  ScopedEnv store{"LOCALAPPDATA", home.path().string()};
  std::vector<std::string> bodies;

  // Lines are queued before watch starts. With end false the channel stays open, so silence or a
  // deadline decides how the watch ends.
  void feed(LineChannel& channel, const std::vector<std::string>& lines, bool end) {
    for (const std::string& line : lines) channel.send_text(line);
    if (end) channel.send_end();
  }
  void watch(LineChannel& channel, WatchedProcess* process) {
    // Reports go to a "reports" folder under the temporary home. Every body is recorded and
    // answered with Sent.
    watch_process(channel, process, timing, home.path() / "reports", [this](const std::string& body) {
      bodies.push_back(body);
      return ReportVerdict::Sent;
    });
  }
  // Exactly one body is expected. With none, a default JsonValue is returned so the test goes on
  // to its checks.
  JsonValue only_report() {
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? JsonValue() : parse_or_null(bodies[0]);
  }
};

const std::string LINE_A = R"({"s":0.5,"t":"line","x":"CPU-Kern cpu_branch_1t"})";
const std::string PANIC = R"({"location":"runner.cpp:41","message":"panicked at …","t":"panic"})";
const std::string EXCEPTION = R"({"code":"0xC0000005","module":"quorvalen","offset":"0x1A2B","t":"exception"})";

// The exception and the panic are both received; the panic decides the kind, leaves the fault code
// null and supplies the chain. Exit code 101 changes nothing, and the trail holds only LINE_A.
TEST_F(GuardWatch, APanicAtTheEndOfInputGivesOnePanicReport) {
  LineChannel channel;
  FakeProcess process;
  process.running = false;
  process.code = 101;
  feed(channel, {LINE_A, EXCEPTION, PANIC}, true);
  watch(channel, &process);
  JsonValue report = only_report();
  EXPECT_EQ(report.find("kind")->as_string(), "panic");
  EXPECT_EQ(report.find("fault")->find("location")->as_string(), "runner.cpp:41");
  EXPECT_TRUE(report.find("fault")->find("code")->is_null());
  EXPECT_EQ(report.find("chain")->as_string(), "panicked at …");
  EXPECT_EQ(report.find("hergang")->as_array().size(), 1u);
}

// Exit code 139 is overridden by the exception message. The exception has no message of its own,
// so the chain is the last trail line.
TEST_F(GuardWatch, AnExceptionMessageOutranksTheExitCode) {
  LineChannel channel;
  FakeProcess process;
  process.running = false;
  process.code = 139;
  feed(channel, {LINE_A, EXCEPTION}, true);
  watch(channel, &process);
  JsonValue report = only_report();
  EXPECT_EQ(report.find("kind")->as_string(), "exception");
  EXPECT_EQ(report.find("fault")->find("offset")->as_string(), "0x1A2B");
  EXPECT_EQ(report.find("chain")->as_string(), "CPU-Kern cpu_branch_1t");
}

TEST_F(GuardWatch, ExitCodesBelowFourTheKillCodeInterruptsAndARunningProcessGiveNoReport) {
  struct Case {
    bool running;
    std::optional<std::uint32_t> code;
    const char* fault_code;  // nullptr: no report
  };
  // 129, 130 and 143: ended by SIGHUP, SIGINT or SIGTERM, an interrupt and no crash.
  // clang-format off
  const Case cases[] = {{false, 0, nullptr},        {false, 3, nullptr},  {false, 57762, nullptr},
                        {false, 4, "0x00000004"},   {false, 0xC0000005u, "0xC0000005"},
                        {false, 129, nullptr},      {false, 130, nullptr}, {false, 143, nullptr},
                        {false, 131, "0x00000083"}, {false, 0xC0000009u, "0xC0000009"},
                        {true, std::nullopt, nullptr}, {false, std::nullopt, nullptr}};
  // clang-format on
  for (const Case& c : cases) {
    bodies.clear();
    LineChannel channel;
    FakeProcess process;
    process.running = c.running;
    process.code = c.code;
    feed(channel, {LINE_A}, true);
    watch(channel, &process);
    // A missing code is traced as 0.
    SCOPED_TRACE(c.code.value_or(0));
    if (c.fault_code == nullptr) {
      EXPECT_TRUE(bodies.empty());
    } else {
      EXPECT_EQ(only_report().find("fault")->find("code")->as_string(), c.fault_code);
    }
  }
}

TEST_F(GuardWatch, EndeAfterAPanicFilesNothing) {
  LineChannel channel;
  FakeProcess process;
  // The process is marked ended after feeding but before the watch starts.
  feed(channel, {PANIC, R"({"t":"ende"})", LINE_A}, false);  // lines after "ende" are drained unread
  process.running = false;
  watch(channel, &process);
  EXPECT_TRUE(bodies.empty());
}

// The input stays open with measuring on and no further lines. Once the silence passes 180 guard
// seconds, about 180 ms here, the watch terminates the process. The hang report takes LINE_A's
// text as both step and chain.
TEST_F(GuardWatch, SilenceWhileMeasuringIsAHangThatEndsTheProcess) {
  LineChannel channel;
  FakeProcess process;
  feed(channel, {R"({"on":true,"t":"messen"})", LINE_A}, false);
  watch(channel, &process);
  EXPECT_TRUE(process.terminated);
  JsonValue report = only_report();
  EXPECT_EQ(report.find("kind")->as_string(), "hang");
  EXPECT_EQ(report.find("hang")->find("step")->as_string(), "CPU-Kern cpu_branch_1t");
  EXPECT_EQ(report.find("hang")->find("limit_s")->as_float(), 180.0);
  EXPECT_EQ(report.find("chain")->as_string(), "CPU-Kern cpu_branch_1t");
}

// While the process is stopped the silence is not counted. The helper thread releases it after 400
// ms, and only the silence after that can reach the hang limit. The flag is read only after join,
// so the two threads never race on it.
TEST_F(GuardWatch, AStoppedProcessIsNotHangingUntilItRunsSilentlyAgain) {
  LineChannel channel;
  FakeProcess process;
  process.halted = true;
  feed(channel, {R"({"on":true,"t":"messen"})", LINE_A}, false);
  bool terminated_while_stopped = true;
  std::thread continuing([&] {
    // Stopped for more than twice the hang limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    terminated_while_stopped = process.terminated;
    process.halted = false;
  });
  watch(channel, &process);
  continuing.join();
  EXPECT_FALSE(terminated_while_stopped);
  EXPECT_TRUE(process.terminated);
  EXPECT_EQ(only_report().find("kind")->as_string(), "hang");
}

// With measuring off and a 20 ms idle deadline, about ten idle rounds pass. None terminates the
// process, and send_end finishes the watch. The process is still running at the end, so no report
// follows.
TEST_F(GuardWatch, SilenceOutsideMeasuringIsNeverAHang) {
  LineChannel channel;
  FakeProcess process;
  timing.idle_deadline = std::chrono::milliseconds(20);
  feed(channel, {R"({"on":false,"t":"messen"})"}, false);
  std::thread ending([&] {
    // Several idle rounds pass before the input ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    channel.send_end();
  });
  watch(channel, &process);
  ending.join();
  EXPECT_FALSE(process.terminated);
  EXPECT_TRUE(bodies.empty());
}

// With no process, the deadline ends the watch as an end of input would. The queued panic still
// yields a panic report.
TEST_F(GuardWatch, WithoutAProcessADeadlineEndsTheWatchAsIfTheInputEnded) {
  LineChannel channel;
  feed(channel, {R"({"on":true,"t":"messen"})", PANIC}, false);
  watch(channel, nullptr);
  EXPECT_EQ(only_report().find("kind")->as_string(), "panic");
}

// Readings of the guard's two clocks, in milliseconds since the start.
GuardClockReading at(long monotonic_ms, long since_boot_ms) {
  return {std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonic_ms)),
          std::chrono::milliseconds(since_boot_ms)};
}

// Between ticks the steady-clock time is added to the silence. A step more than 5 s late on either
// clock is a Gap and resets the silence to 0. Trace: 1000 ms elapsed gives 1000; +4000 gives 5000;
// a stopped tick adds nothing (5000); the next tick gives 6000. A 420 s jump on both clocks is a
// Gap (0). A 3600 s jump of boot time alone is also a Gap. A 5 s boot-time jump is not, and adds
// only the 1000 ms steady step.
TEST(HangClock, CountsOnlyTheTimeTheProcessCouldRunAndRestartsAfterAGapInTheGuardsTime) {
  struct Step {
    const char* what;
    GuardClockReading reading;
    bool process_stopped;
    HangClock::Tick tick;
    long silent_ms;
  };
  // Production timing: ticks of 1 s, a gap beyond 5 s late.
  const Step steps[] = {
      {"a tick", at(1'000, 1'000), false, HangClock::Tick::Counted, 1'000},
      {"a late tick", at(5'000, 5'000), false, HangClock::Tick::Counted, 5'000},
      {"the process was stopped", at(6'000, 6'000), true, HangClock::Tick::Stopped, 5'000},
      {"it runs again", at(7'000, 7'000), false, HangClock::Tick::Counted, 6'000},
      {"the guard was stopped for 7 minutes", at(427'000, 427'000), false, HangClock::Tick::Gap, 0},
      {"a tick after the gap", at(428'000, 428'000), false, HangClock::Tick::Counted, 1'000},
      {"the machine slept for an hour", at(429'000, 3'629'000), false, HangClock::Tick::Gap, 0},
      {"a short sleep", at(430'000, 3'634'000), false, HangClock::Tick::Counted, 1'000},
  };
  HangClock clock(GuardTiming{}, at(0, 0));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(clock.advance(step.reading, step.process_stopped), step.tick);
    EXPECT_EQ(clock.silent(), std::chrono::milliseconds(step.silent_ms));
  }
  // restart sets the silence to 0, and counting resumes from this reading.
  clock.restart(at(431'000, 3'635'000));
  EXPECT_EQ(clock.silent(), std::chrono::milliseconds(0));
  EXPECT_EQ(clock.advance(at(432'000, 3'636'000), false), HangClock::Tick::Counted);
  EXPECT_EQ(clock.silent(), std::chrono::milliseconds(1'000));
}

// With no trail and no message there is no chain. With a trail and a panic without a message, the
// chain falls back to the last trail line, "letzte". The stack stays empty, and rejected and
// shortened stay absent.
TEST(GuardReports, ChainFallsBackToTheLastTrailLine) {
  WaechterZustand state;
  Fehlerbericht empty = build_guard_report(state, "hang", Haenger{"", 180.0, 180.0}, std::nullopt);
  EXPECT_FALSE(empty.chain);
  state.hergang = {{0.1, "erste"}, {0.2, "letzte"}};
  Fehlerbericht no_message = build_guard_report(state, "panic", std::nullopt, Fehlerstelle{});
  EXPECT_EQ(no_message.chain, "letzte");
  EXPECT_TRUE(no_message.stack.empty());
  EXPECT_FALSE(no_message.rejected || no_message.shortened);
}

}  // namespace
}  // namespace quorvalen
