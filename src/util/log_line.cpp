/*
 * Keeps one process-wide log forwarder behind a mutex. set_log_line_forwarder swaps it,
 * record_log_line cleans a line and passes it on, and format_console_log_line builds the console's
 * timed line.
 */
#include "util/log_line.h"

#include <memory>
#include <mutex>

#include "util/report_text.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

std::mutex& forwarder_lock() {
  static std::mutex lock;
  return lock;
}

// Shared so a line in flight keeps its forwarder alive while another thread replaces it.
std::shared_ptr<const LogLineForwarder>& installed_forwarder() {
  static std::shared_ptr<const LogLineForwarder> forwarder;
  return forwarder;
}

}  // namespace

void record_log_line(const std::string& text) {
  std::string cleaned = clean_report_text(text);
  if (cleaned.empty()) return;
  std::shared_ptr<const LogLineForwarder> forwarder;
  {
    std::lock_guard guard(forwarder_lock());
    // Only the pointer copy is taken under the lock. The forwarder runs after the lock is
    // released, so a slow forwarder blocks no other thread, and a forwarder that logs or installs
    // a forwarder does not deadlock on this mutex.
    forwarder = installed_forwarder();
  }
  if (forwarder) (*forwarder)(cleaned);
}

void set_log_line_forwarder(LogLineForwarder forwarder) {
  std::shared_ptr<const LogLineForwarder> next;
  // An empty function is stored as a null pointer, which record_log_line treats as having no
  // forwarder.
  if (forwarder) next = std::make_shared<const LogLineForwarder>(std::move(forwarder));
  std::lock_guard guard(forwarder_lock());
  installed_forwarder() = std::move(next);
}

std::string format_console_log_line(double seconds, std::string_view text, std::string_view suffix) {
  // Seconds are right-aligned in five characters, so 3.14159 gives "  [  3.1 s] " before the text.
  std::string line = "  [" + pad_left(fixed_decimals(seconds, 1), 5) + " s] ";
  line.append(text);
  line.append(suffix);
  line.push_back('\n');
  return line;
}

}  // namespace quorvalen
