/*
 * Tests the process-wide guard pipe and the log trail. attach_guard_pipe takes a write descriptor,
 * and each send_* call then writes one compact JSON line with its keys in alphabetical order.
 * close_guard_pipe ends the stream, and so does a failed write, after which sends do nothing. The
 * trail keeps log lines only after reset_log_ring and forwards them to the pipe while one is
 * attached. Tests without the fixture call close_guard_pipe or reset_log_ring first, because both
 * states outlive each test. The file also checks panic_message, the signal-to-code mapping and how
 * trail times are rounded.
 */
#include "fehlerbericht/guard_pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <thread>

#include "fehlerbericht/hergang.h"
#include "fehlerbericht/test_support.h"
#include "plattform/exit_code.h"
#include "util/log_line.h"

namespace quorvalen {
namespace {

using testing_support::parse_or_null;

CoreResult result(std::string core, std::string unit, double median) {
  CoreResult value;
  value.core = std::move(core);
  value.unit = std::move(unit);
  value.median = median;
  return value;
}

// A pipe whose write end is the guard pipe; lines() reads what arrived so far.
class PipeToGuard : public ::testing::Test {
 protected:
  // SIGPIPE is ignored so that a write to a pipe with no reader fails with EPIPE instead of
  // killing the test; AFailedWriteClosesThePipeForGood depends on this.
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe2(ends_, O_CLOEXEC), 0);
    // The write end is handed over here and closed only through close_guard_pipe, which is why
    // TearDown never closes ends_[1].
    attach_guard_pipe(ends_[1]);
  }
  void TearDown() override {
    close_guard_pipe();
    if (ends_[0] >= 0) close(ends_[0]);
  }
  std::vector<std::string> lines() {
    close_guard_pipe();  // ends the stream so the read below sees everything
    std::string text;
    char buffer[4096];
    // read returns 0 only once the guard pipe's end is closed, so the loop stops at the end of the
    // stream rather than blocking.
    for (ssize_t got; (got = read(ends_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    std::vector<std::string> result;
    // Splits on '\n'. A trailing fragment without a newline would be dropped, which is how the
    // tests see an incomplete line.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      result.push_back(text.substr(start, end - start));
    }
    return result;
  }
  int ends_[2] = {-1, -1};
};

TEST_F(PipeToGuard, MessagesAreCompactSortedLines) {
  send_measuring_on();
  // A NaN median is written as null. Later, the infinite time in the log line becomes "s":null.
  send_result_values({result("cpu_mem_lat_1t", "ns", 81.5), result("gpu_fp32_g0", "flops_s", std::nan(""))});
  send_log_line(std::numeric_limits<double>::infinity(), "Zeile");
  send_system_info(SystemKurz{"Linux", false, std::nullopt, std::nullopt, "desktop", "vulkan"}, Hardware{});
  send_measuring_off();
  auto got = lines();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], R"({"on":true,"t":"messen"})");
  EXPECT_EQ(got[1], R"({"t":"values","v":[{"core":"cpu_mem_lat_1t","median":81.5,"unit":"ns"},)"
                    R"({"core":"gpu_fp32_g0","median":null,"unit":"flops_s"}]})");
  EXPECT_EQ(got[2], R"({"s":null,"t":"line","x":"Zeile"})");
  EXPECT_EQ(got[3].rfind(R"({"hardware":{"board":{)", 0), 0u);
  EXPECT_NE(got[3].find(R"("system":{"form_factor":"desktop","gpu_backend":"vulkan","os":"Linux","power_plan":null,)"
                        R"("power_source":null,"vm":false},"t":"system"})"),
            std::string::npos);
  EXPECT_EQ(got[4], R"({"on":false,"t":"messen"})");
}

TEST_F(PipeToGuard, TelemetrySnapshotTakesTheNewestSampleOfEachDeviceWithSamples) {
  TelemetryStore store;
  TelemetrySample old_cpu;
  old_cpu.clock_mhz = 3000.0;
  TelemetrySample cpu;
  cpu.clock_mhz = 4200.0;
  cpu.source = "rapl";
  cpu.throttle = {"thermal"};
  TelemetrySample card;
  card.temp_c = 61.0;
  store.cpu = {old_cpu, cpu};
  // The device name's tab turns into a space ("Karte A"). The series with no samples is left out,
  // and for the CPU only the last sample (4200 MHz) is sent, with device null.
  store.gpu = {DeviceSeries{"Karte\tA", {card}}, DeviceSeries{"leer", {}}};
  send_telemetry_snapshot(store);
  // An empty store still produces a message, with an empty list.
  send_telemetry_snapshot(*std::make_unique<TelemetryStore>());
  auto got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], R"({"t":"tele","v":[{"clock_mhz":4200.0,"device":null,"power_w":null,"source":"rapl",)"
                    R"("temp_c":null,"throttle":["thermal"]},{"clock_mhz":null,"device":"Karte A","power_w":null,)"
                    R"("source":null,"temp_c":61.0,"throttle":[]}]})");
  EXPECT_EQ(got[1], R"({"t":"tele","v":[]})");
}

TEST_F(PipeToGuard, AFailedWriteClosesThePipeForGood) {
  // With the read end gone, the next write fails, and that first failure closes the pipe.
  close(ends_[0]);
  ends_[0] = -1;
  send_measuring_on();  // EPIPE
  EXPECT_FALSE(guard_pipe_present());
  send_measuring_off();  // dropped without a trace
  EXPECT_FALSE(guard_pipe_present());
}

// Two threads each send 200 lines of over 3000 bytes, so 400 lines are expected. Each must arrive
// whole even if one line needs several writes.
TEST_F(PipeToGuard, ConcurrentSendersNeverMixTheirLines) {
  const std::string long_text(3000, 'x');  // several writes' worth together
  auto sender = [&] {
    for (int i = 0; i < 200; ++i) send_log_line(1.0, long_text);
  };
  // The pipe buffer is small: read while the two threads write.
  std::string text;
  // Without a concurrent reader the small pipe buffer would fill and block both senders forever.
  std::thread drain([&] {
    char buffer[8192];
    for (ssize_t got; (got = read(ends_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  });
  std::thread a(sender), b(sender);
  a.join();
  b.join();
  // Closing before the join lets the drain thread reach end of stream and finish.
  close_guard_pipe();
  drain.join();
  const std::string expected = R"({"s":1.0,"t":"line","x":")" + long_text + "\"}";
  std::size_t count = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count) {
    ASSERT_EQ(text.substr(start, end - start), expected);
  }
  EXPECT_EQ(count, 400u);
}

TEST(GuardPipe, SendersWithoutAPipeDoNothing) {
  close_guard_pipe();
  EXPECT_FALSE(guard_pipe_present());
  send_measuring_on();
  send_result_values({});
  send_log_line(0.0, "x");
  EXPECT_FALSE(guard_pipe_present());
}

// The location is the file's base name and line (runner.cpp:41), and the column is not part of it.
// The tab in the text is cleaned out.
TEST(GuardPipe, PanicMessageCarriesCleanedTextAndShortLocation) {
  FatalInfo with_text{"/work/src/bench/runner.cpp", 41, 7, std::string("Kern\tgestoppt")};
  JsonValue message = panic_message(with_text);
  EXPECT_EQ(message.find("location")->as_string(), "runner.cpp:41");
  EXPECT_EQ(message.find("t")->as_string(), "panic");
  // The full text names the source path; the cleaning cuts it at the path, as for every report text.
  EXPECT_EQ(message.find("message")->as_string().rfind("panicked at", 0), 0u);
  EXPECT_EQ(message.find("message")->as_string().find('\t'), std::string::npos);

  // An empty file name gives a null location rather than an empty string.
  FatalInfo without_location{"", 0, 0, std::nullopt};
  EXPECT_TRUE(panic_message(without_location).find("location")->is_null());
}

TEST(GuardPipe, SignalsMapToTheCrashCodesReportsName) {
  const std::pair<int, const char*> cases[] = {{SIGSEGV, "0xC0000005"}, {SIGBUS, "0xC0000005"},
                                               {SIGILL, "0xC000001D"},  {SIGFPE, "0xC0000094"},
                                               {SIGABRT, "0x40000015"}, {SIGKILL, "0xC0000009"}};
  for (const auto& [signal_number, code] : cases) {
    EXPECT_EQ(exception_code_text(exception_code_for_signal(signal_number)), code) << signal_number;
  }
  // A value with no name of its own is printed as 0x plus eight zero-padded hex digits.
  EXPECT_EQ(exception_code_text(4), "0x00000004");
}

TEST_F(PipeToGuard, TrailKeepsAndForwardsLinesOnlyAfterAReset) {
  // An empty forwarder, so lines reach the pipe only through the trail's own forwarding to the
  // guard pipe.
  set_log_line_forwarder({});
  // Recorded before any reset, so it is neither kept nor sent.
  record_log_line("vor dem Start");
  reset_log_ring();
  record_log_line("erste Zeile");
  record_log_line("\x01\x02");  // cleans to nothing: neither kept nor sent
  auto kept = hergang_snapshot();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "erste Zeile");
  // The time counts from the reset, so it should be small here.
  EXPECT_LT(kept[0].t_s, 60.0);
  auto got = lines();
  ASSERT_EQ(got.size(), 1u);
  JsonValue line = parse_or_null(got[0]);
  EXPECT_EQ(line.find("x")->as_string(), "erste Zeile");
  EXPECT_EQ(line.find("s")->as_float(), kept[0].t_s);
}

TEST(Hergang, KeepsTheNewestFiveThousandLinesAndResetEmptiesIt) {
  close_guard_pipe();
  reset_log_ring();
  // 5001 lines into a ring of 5000: "Zeile 1" falls out, and the oldest kept line is "Zeile 2".
  for (int i = 1; i <= 5001; ++i) record_log_line("Zeile " + std::to_string(i));
  auto kept = hergang_snapshot();
  ASSERT_EQ(kept.size(), 5000u);
  EXPECT_EQ(kept.front().text, "Zeile 2");
  EXPECT_EQ(kept.back().text, "Zeile 5001");
  reset_log_ring();
  EXPECT_TRUE(hergang_snapshot().empty());
}

TEST(Hergang, TimesAreRoundedToTenthsHalvesAwayFromZero) {
  // 0.25 lies exactly halfway and rounds up to 0.3, while 0.04 rounds down to 0.0.
  const std::pair<double, double> cases[] = {{12.34, 12.3}, {0.04, 0.0}, {0.25, 0.3}, {7.0, 7.0}};
  for (const auto& [elapsed, expected] : cases) EXPECT_DOUBLE_EQ(trail_seconds(elapsed), expected) << elapsed;
}

}  // namespace
}  // namespace quorvalen
