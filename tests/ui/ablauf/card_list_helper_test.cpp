// The card-list helper as a real child process: a list in time, a crash, and a helper that
// never answers and is ended after the grace period.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "ui/ablauf/card_list_helper.h"

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;

TEST(CardListLines, ParseAsTheProgramEntryWritesThem) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<CardList> expected;
  };
  // Text before a backend line gives no list. A dash or an empty backend gives an empty name, and
  // trailing carriage returns are stripped. The last backend line wins, cards from anywhere are
  // kept, and unknown keys are ignored.
  const Case cases[] = {
      {"no backend", "", std::nullopt},
      {"cards without a backend line", "karte\tA\n", std::nullopt},
      {"none listed", "backend\t-\n", CardList{"", {}}},
      {"empty backend", "backend\t\n", CardList{"", {}}},
      {"carriage returns", "backend\tVulkan\r\nkarte\tllvmpipe\r\nkarte\tB\r", CardList{"Vulkan", {"llvmpipe", "B"}}},
      {"the second backend wins, cards of both stay", "karte\tA\nbackend\tx\nkarte\tB\nbackend\tVulkan\nother\n",
       CardList{"Vulkan", {"A", "B"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_card_list_lines(c.text), c.expected) << c.name;
}

TEST(CardListLines, ExitStatusesAsTheReportNamesThem) {
  EXPECT_EQ(exit_status_text(0), "exit code: 0");
  // The argument is a wait status: 3 << 8 is a normal exit with code 3.
  EXPECT_EQ(exit_status_text(3 << 8), "exit code: 3");
  // A raw signal number is shown as this fixed code instead of an exit code.
  EXPECT_EQ(exit_status_text(SIGSEGV), "exit code: 0xc0000005");
}

// Runs the script under /bin/sh -c as the helper, so each test controls the output and the way the
// helper ends.
std::optional<CardListHelper> shell(const std::string& script) {
  return start_card_list_helper("/bin/sh", {"-c", script});
}

// A helper that answers at once is waited for as long as a busy machine may need to start it;
// one that never answers is given short waits.
const HelperWaits IN_TIME{30s, 30s};
// First wait of 300 ms and grace of 500 ms. These are the figures the failure text below names.
const HelperWaits SHORT{300ms, 500ms};

TEST(CardListHelperProcess, AListInTimeIsUsedAndNothingIsReported) {
  // A list that comes in time is returned as a CardList, and finishing it reports nothing.
  CardListCollection collected = collect_card_list(shell("printf 'backend\\tVulkan\\nkarte\\tllvmpipe\\n'"), IN_TIME);
  ASSERT_TRUE(std::holds_alternative<CardList>(collected));
  EXPECT_EQ(std::get<CardList>(collected), (CardList{"Vulkan", {"llvmpipe"}}));
  EXPECT_EQ(finish_card_list_helper(std::move(collected), IN_TIME), std::nullopt);
}

TEST(CardListHelperProcess, OutputThatIsNoListOrNoUtf8IsAFailure) {
  // Output without a backend line and a non-UTF-8 byte both end as HelperFailure. Finishing a
  // failure returns its text unchanged.
  for (const char* script : {"echo nothing; exit 2", "printf 'backend\\t\\377\\n'"}) {
    SCOPED_TRACE(script);
    CardListCollection collected = collect_card_list(shell(script), IN_TIME);
    ASSERT_TRUE(std::holds_alternative<HelperFailure>(collected));
    const std::string text = std::get<HelperFailure>(collected).text;
    EXPECT_EQ(text.rfind("helper process --karten-liste: ended without a card list after ", 0), 0u) << text;
    EXPECT_EQ(finish_card_list_helper(std::move(collected), IN_TIME), text);
  }
}

TEST(CardListHelperProcess, ACrashIsNamedByItsCode) {
  // The shell kills itself with SIGSEGV. The failure text carries the crash code, preceded by the
  // elapsed seconds.
  CardListCollection collected = collect_card_list(shell("kill -SEGV $$"), IN_TIME);
  ASSERT_TRUE(std::holds_alternative<HelperFailure>(collected));
  const std::string text = std::get<HelperFailure>(collected).text;
  EXPECT_NE(text.find(" s (exit code: 0xc0000005)"), std::string::npos) << text;
}

TEST(CardListHelperProcess, AHelperThatNeverAnswersIsEndedAfterTheGrace) {
  std::optional<CardListHelper> helper = shell("sleep 30");
  ASSERT_TRUE(helper);
  const auto begun = std::chrono::steady_clock::now();
  CardListCollection collected = collect_card_list(std::move(helper), SHORT);
  // Collecting must not wait out the 30 s sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
  ASSERT_TRUE(std::holds_alternative<HelperStillRunning>(collected));
  // The text names the waits that collect_card_list was given, not the 30 s passed here.
  EXPECT_EQ(finish_card_list_helper(std::move(collected), HelperWaits{300ms, 30s}),
            "helper process --karten-liste: no answer within 0.3 s plus 0.5 s, ended by the window");
}

TEST(CardListHelperProcess, AListThatComesInTheGraceIsNoFailure) {
  // The answer comes after 0.6 s, past the 300 ms first wait. Collecting therefore yields
  // HelperStillRunning, and finishing later finds the list and reports nothing.
  CardListCollection collected = collect_card_list(shell("sleep 0.6; printf 'backend\\t-\\n'"), {300ms, 30s});
  ASSERT_TRUE(std::holds_alternative<HelperStillRunning>(collected));
  EXPECT_EQ(finish_card_list_helper(std::move(collected), HelperWaits{300ms, 30s}), std::nullopt);
}

TEST(CardListHelperProcess, NoHelperIsNothing) {
  // No helper, or one that could not be started, gives the empty alternative, not a failure.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(collect_card_list(std::nullopt)));
  EXPECT_TRUE(
      std::holds_alternative<std::monostate>(collect_card_list(start_card_list_helper("/no/such/program", {}), SHORT)));
}

}  // namespace
}  // namespace quorvalen::ui
