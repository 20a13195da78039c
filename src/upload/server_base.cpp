/*
 * Chooses the server base once per process. A test base from the environment wins only when it is
 * a plain loopback http address with an optional numeric port; otherwise the build's
 * QUORVALEN_SERVER_BASE is used.
 */
#include <cstdlib>
#include <string>

#include "upload/server_protocol.h"

namespace quorvalen {
namespace {

// "http://127.0.0.1" with nothing after it but an optional ":" and one to five digits.
bool is_loopback_test_base(std::string_view base) {
  constexpr std::string_view LOOPBACK = "http://127.0.0.1";
  if (!base.starts_with(LOOPBACK)) return false;
  std::string_view port = base.substr(LOOPBACK.size());
  if (port.empty()) return true;
  if (port.front() != ':') return false;
  port.remove_prefix(1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string_view server_base_in_use() {
  // A function-local static, so the environment is read on the first call only; later changes to
  // it are not seen.
  static const std::string base = [] {
    const char* test_base = std::getenv("QUORVALEN_TEST_SERVER_BASE");
    if (test_base != nullptr && is_loopback_test_base(test_base)) return std::string(test_base);
    return std::string(QUORVALEN_SERVER_BASE);
  }();
  return base;
}

}  // namespace quorvalen
