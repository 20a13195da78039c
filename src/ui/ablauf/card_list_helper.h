// The card-list helper: a second copy of the program started with --karten-liste lists the
// graphics adapters while the run thread detects the hardware. A driver that hangs or crashes
// while it enumerates takes only the helper down; the run waits a bounded time for the list
// and ends a helper that never answers.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/ablauf/card_list.h"

namespace quorvalen::ui {

inline constexpr std::string_view CARD_LIST_OPTION = "--karten-liste";

// The two waits: for the list after detection, and the grace before the helper is ended.
struct HelperWaits {
  std::chrono::milliseconds first{10'000};
  std::chrono::milliseconds grace{30'000};
};

struct ChildState;

// A started helper: the child process and the text its reader thread will hand over.
struct CardListHelper {
  std::shared_ptr<ChildState> child;
  std::future<std::string> text;
};

// The program itself with --karten-liste; none when it cannot be started.
std::optional<CardListHelper> start_card_list_helper();
// Any program with its arguments, for tests.
std::optional<CardListHelper> start_card_list_helper(const std::filesystem::path& program,
                                                     const std::vector<std::string>& arguments);

struct HelperFailure {
  std::string text;
};
// The list came too late; the waiter thread hands its verdict (a failure text or none) over.
struct HelperStillRunning {
  std::future<std::optional<std::string>> verdict;
};
using CardListCollection = std::variant<std::monostate, CardList, HelperFailure, HelperStillRunning>;

// Waits at most `waits.first` for the list; a helper that has not answered by then is handed
// to the waiter thread "hilfsprozess-nachfrist", which ends it after the grace period.
CardListCollection collect_card_list(std::optional<CardListHelper> helper, HelperWaits waits = {});

// The failure to report after the run, waiting at most the grace period for a late verdict.
std::optional<std::string> finish_card_list_helper(CardListCollection collection, HelperWaits waits = {});

// The lines "backend\t{}" (the last one counts; "-" and empty mean none) and "karte\t{}";
// none without a backend line.
std::optional<CardList> parse_card_list_lines(std::string_view text);

// "exit code: {}" in decimal, or "exit code: 0x{:x}" for a crash code (negative as 32 bits).
std::string exit_status_text(int wait_status);

}  // namespace quorvalen::ui
