/*
 * Drives send_fault_report against the fake server and checks three things: the verdict it derives
 * from the report endpoint's answers, how many tasks it fetched from /api/challenge, and that the
 * last request carried the body unchanged with a proof the server accepted.
 */
#include "upload/fault_report_send.h"

#include <gtest/gtest.h>

#include "upload/fake_server.h"

namespace quorvalen {
namespace {

using test_support::FakeServer;

// Adds the bool comparison, 0 or 1, for each logged request to that path.
std::size_t count_path(const FakeServer& server, const std::string& path) {
  std::size_t n = 0;
  for (const auto& request : server.requests()) n += request.find("path")->as_string() == path;
  return n;
}

TEST(SendFaultReport, GivesTheVerdictForEachAnswerSequence) {
  const struct {
    const char* report_answers;
    ReportVerdict verdict;
    std::size_t tasks;
  } cases[] = {
      {"[]", ReportVerdict::Sent, 1},  // the server checked the proof over the whole body
      {R"([{"status": 201}])", ReportVerdict::Sent, 1},
      {R"([{"status": 409}])", ReportVerdict::Later, 1},
      {R"([{"status": 415}])", ReportVerdict::Refused, 1},
      {R"([{"status": 500}])", ReportVerdict::Later, 1},
      {R"([{"status": 428}, {"status": 200}])", ReportVerdict::Sent, 2},
      {R"([{"status": 428}, {"status": 413}])", ReportVerdict::Refused, 2},
      {R"([{"status": 428}, {"status": 428}])", ReportVerdict::Later, 2},
  };
  const std::string body = R"({"kind":"partial","report_id":"X"} )";
  for (const auto& c : cases) {
    FakeServer server(std::string(R"({"bits": 6, "report": )") + c.report_answers + "}");
    EXPECT_EQ(send_fault_report(body, server.base()), c.verdict) << c.report_answers;
    // Only the rows starting with 428 expect two tasks: that answer makes the sender fetch a new
    // task and post again, and a second 428 ends in Later.
    EXPECT_EQ(count_path(server, "/api/challenge"), c.tasks) << c.report_answers;
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().find("body")->as_string(), body);
    EXPECT_TRUE(requests.back().find("pow_ok")->as_bool()) << c.report_answers;
  }
}

TEST(SendFaultReport, WaitsForTheNextStartWhenNothingCanBePosted) {
  // Neither a port with no listener nor a 503 from the challenge endpoint is treated as a refusal.
  EXPECT_EQ(send_fault_report("{}", test_support::unused_loopback_base()), ReportVerdict::Later);
  FakeServer busy(R"({"challenge": [{"status": 503}]})");
  EXPECT_EQ(send_fault_report("{}", busy.base()), ReportVerdict::Later);
}

}  // namespace
}  // namespace quorvalen
