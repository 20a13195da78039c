/*
 * Builds and screens the addresses of a sent run's result page: it adds the delete token as a key
 * fragment, drops control characters before display, opens only result-server addresses, and pulls
 * the filing error out of a filing outcome.
 */
#include "messlauf/result_page.h"

#include "plattform/browser.h"
#include "util/report_text.h"
#include "util/utf8.h"

namespace quorvalen {

std::optional<std::string> sent_run_filing_error(const FilingResult& filing) {
  const auto* filed = std::get_if<SentFiled>(&filing);
  // Only a SentFiled outcome whose detail holds a FilingError yields text; every other filing
  // result gives nullopt.
  const auto* error = filed != nullptr ? std::get_if<FilingError>(&filed->detail) : nullptr;
  if (error == nullptr) return std::nullopt;
  return error->text;
}

std::string printable_address(std::string_view address) {
  std::string shown;
  for (std::size_t pos = 0; pos < address.size();) {
    const char32_t c = next_scalar(address, pos);
    if (!is_control_character(c)) append_utf8(shown, c);
  }
  return shown;
}

std::string result_page_address(const std::string& url, const std::string& delete_token) {
  if (url.empty() || delete_token.empty()) return url;
  return url.substr(0, url.find('#')) + "#key=" + delete_token;
}

bool open_in_browser(const std::string& address, std::string_view server_base) {
  // Only a page of our own server: the address came from the network.
  if (!is_result_page_address(address, server_base)) return false;
  return launch_browser(address);
}

}  // namespace quorvalen
