/*
 * Holds one process-wide fatal hook behind a mutex, which starts as a printer to standard error.
 * fatal_error builds the FatalInfo from the caller's source location, copies the hook under the
 * lock, runs the copy unlocked, and then throws FatalUnwind with the same info.
 */
#include "plattform/fatal.h"

#include <cstdio>
#include <mutex>

namespace quorvalen {
namespace {

void default_hook(const FatalInfo& info) {
  std::string line = info.full_message() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::mutex& hook_lock() {
  static std::mutex lock;
  return lock;
}

FatalHook& current_hook() {
  static FatalHook hook = default_hook;
  return hook;
}

}  // namespace

std::string FatalInfo::full_message() const {
  std::string message = "panicked at " + file + ":" + std::to_string(line) + ":" + std::to_string(column);
  if (text) message += ":\n" + *text;
  return message;
}

FatalHook take_fatal_hook() {
  std::lock_guard guard(hook_lock());
  // Moving the hook out and resetting it leaves the default installed until set_fatal_hook is
  // called again.
  FatalHook hook = std::move(current_hook());
  current_hook() = default_hook;
  return hook ? hook : FatalHook(default_hook);
}

void set_fatal_hook(FatalHook hook) {
  std::lock_guard guard(hook_lock());
  current_hook() = hook ? std::move(hook) : FatalHook(default_hook);
}

void fatal_error(std::optional<std::string> text, std::source_location where) {
  FatalInfo info{where.file_name(), static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()),
                 std::move(text)};
  FatalHook hook;
  {
    std::lock_guard guard(hook_lock());
    // The hook is copied rather than called under the lock, because a hook that sets the hook or
    // fails fatally would otherwise deadlock on the non-recursive mutex.
    hook = current_hook();
  }
  hook(info);
  throw FatalUnwind{std::move(info)};
}

}  // namespace quorvalen
