// Test support: the loopback result server (fake_server.py) as a child process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json/value.h"
#include "store/scratch_store.h"

namespace quorvalen::test_support {

class FakeServer {
 public:
  // plan_json: canned answers per endpoint, see fake_server.py.
  explicit FakeServer(const std::string& plan_json = "{}");
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  const std::string& base() const { return base_; }
  // Every request so far: {method, path, headers (lower-case names), body, pow_ok, canonical}.
  std::vector<JsonValue> requests() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::string base_;
};

// A base address on 127.0.0.1 where nothing listens.
std::string unused_loopback_base();

}  // namespace quorvalen::test_support
