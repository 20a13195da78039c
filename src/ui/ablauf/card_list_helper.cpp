#include "ui/ablauf/card_list_helper.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "json/utf8.h"
#include "plattform/exit_code.h"
#include "plattform/process.h"
#include "plattform/thread.h"
#include "util/text_format.h"

namespace quorvalen::ui {

using Clock = std::chrono::steady_clock;

// A helper that closed its output is on its way out; one that still does not end within this
// time is ended, so no wait on it is without a bound.
constexpr std::chrono::milliseconds CHILD_END_LIMIT{5'000};

struct ChildState {
  pid_t pid = -1;
  std::optional<ProcessHandle> handle;
  bool reaped = false;

  ~ChildState() {
    // A helper still running is left alone; one that has ended is not left as a zombie.
    if (!reaped && pid > 0) waitpid(pid, nullptr, WNOHANG);
  }
};

namespace {

std::string seconds_text(std::chrono::milliseconds wait) {
  return shortest_decimal(static_cast<double>(wait.count()) / 1000.0);
}

std::string helper_name() { return "helper process " + std::string(CARD_LIST_OPTION); }

// Ends the child when it has not ended within the limit, then reaps it: the wait status, or
// the reason waiting failed.
std::variant<int, std::string> end_and_reap(ChildState& child, std::chrono::milliseconds limit) {
  if (child.reaped) return std::string("the process was already collected");
  int status = 0;
  if (child.handle) {
    if (!child.handle->wait_for_exit(limit)) child.handle->send_signal(SIGKILL);
  } else {
    // Without a pidfd: look every 10 ms. The id is our unreaped child's, so it is not reused.
    const Clock::time_point deadline = Clock::now() + limit;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        kill(child.pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno == ECHILD && !child.handle) break;  // collected by the loop above
    if (errno != EINTR) return std::string(std::strerror(errno));
  }
  child.reaped = true;
  return status;
}

std::string describe_child_exit(ChildState& child, Clock::time_point since) {
  auto waited = end_and_reap(child, CHILD_END_LIMIT);
  const std::string status =
      std::holds_alternative<int>(waited) ? exit_status_text(std::get<int>(waited)) : std::get<std::string>(waited);
  const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
  return helper_name() + ": ended without a card list after " + fixed_decimals(seconds, 1) + " s (" + status + ")";
}

// The helper's whole output, or none when the reader went away without handing it over.
std::optional<std::string> take_text(std::future<std::string>& text) {
  try {
    return text.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

void read_card_list_pipe(int fd, std::promise<std::string> text) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end, or a read error: what was read so far counts
    }
  }
  close(fd);
  text.set_value(to_valid_utf8(bytes) == bytes ? std::move(bytes) : std::string());
}

struct WaiterInput {
  std::shared_ptr<ChildState> child;
  std::future<std::string> text;
  std::promise<std::optional<std::string>> verdict;
  HelperWaits waits;
  Clock::time_point begun;
};

void wait_card_list_helper(WaiterInput& input) {
  std::optional<std::string> verdict;
  if (input.text.wait_for(input.waits.grace) == std::future_status::ready) {
    std::optional<std::string> text = take_text(input.text);
    if (text && parse_card_list_lines(*text)) {
      end_and_reap(*input.child, CHILD_END_LIMIT);  // too late to be used, but no failure
    } else {
      verdict = describe_child_exit(*input.child, input.begun);
    }
  } else {
    end_and_reap(*input.child, std::chrono::milliseconds(0));
    verdict = helper_name() + ": no answer within " + seconds_text(input.waits.first) + " s plus " +
              seconds_text(input.waits.grace) + " s, ended by the window";
  }
  input.verdict.set_value(std::move(verdict));
}

}  // namespace

std::optional<CardListHelper> start_card_list_helper() {
  auto program = own_executable_path();
  if (!program) return std::nullopt;
  return start_card_list_helper(*program, {std::string(CARD_LIST_OPTION)});
}

std::optional<CardListHelper> start_card_list_helper(const std::filesystem::path& program,
                                                     const std::vector<std::string>& arguments) {
  auto started = spawn_with_output_pipe(program, arguments);
  if (!started) return std::nullopt;
  auto child = std::make_shared<ChildState>();
  child->pid = started->pid;
  child->handle = ProcessHandle::open(started->pid);
  std::promise<std::string> text;
  CardListHelper helper{child, text.get_future()};
  // The reader lives as long as the helper's output; nobody waits for it.
  std::thread(read_card_list_pipe, started->output_fd, std::move(text)).detach();
  return helper;
}

CardListCollection collect_card_list(std::optional<CardListHelper> helper, HelperWaits waits) {
  if (!helper) return std::monostate{};
  const Clock::time_point begun = Clock::now();
  if (helper->text.wait_until(begun + waits.first) == std::future_status::ready) {
    std::optional<std::string> text = take_text(helper->text);
    if (text) {
      if (std::optional<CardList> list = parse_card_list_lines(*text)) {
        end_and_reap(*helper->child, CHILD_END_LIMIT);
        return *list;
      }
    }
    return HelperFailure{describe_child_exit(*helper->child, begun)};
  }
  auto input = std::make_shared<WaiterInput>(WaiterInput{helper->child, std::move(helper->text), {}, waits, begun});
  HelperStillRunning running{input->verdict.get_future()};
  try {
    start_thread("hilfsprozess-nachfrist", [input] { wait_card_list_helper(*input); }).detach();
  } catch (const std::system_error&) {
    return std::monostate{};  // the child runs on, unobserved
  }
  return running;
}

std::optional<std::string> finish_card_list_helper(CardListCollection collection, HelperWaits waits) {
  if (auto* failure = std::get_if<HelperFailure>(&collection)) return failure->text;
  if (auto* running = std::get_if<HelperStillRunning>(&collection)) {
    if (running->verdict.wait_for(waits.grace) != std::future_status::ready) return std::nullopt;
    try {
      return running->verdict.get();
    } catch (const std::future_error&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<CardList> parse_card_list_lines(std::string_view text) {
  std::optional<CardList> list;
  std::vector<std::string> cards;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("backend\t")) {
      std::string_view value = line.substr(8);
      if (!list) list.emplace();
      list->backend = value == "-" ? std::string() : std::string(value);
    } else if (line.starts_with("karte\t")) {
      cards.emplace_back(line.substr(6));
    }
  }
  if (list) list->cards = std::move(cards);
  return list;
}

std::string exit_status_text(int wait_status) {
  const auto code = static_cast<std::int32_t>(exit_code_from_wait_status(wait_status));
  if (code >= 0) return "exit code: " + std::to_string(code);
  char text[16];
  std::snprintf(text, sizeof(text), "%#x", static_cast<std::uint32_t>(code));
  return "exit code: " + std::string(text);
}

}  // namespace quorvalen::ui
