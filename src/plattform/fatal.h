// Fatal errors: an unrecoverable failure runs the hook chain (console print, crash-guard
// message, window message box) and then ends the failing thread by unwinding it. On the
// main thread the program then ends with exit code 101.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace quorvalen {

struct FatalInfo {
  std::string file;  // as the compiler named it
  unsigned line = 0;
  unsigned column = 0;
  std::optional<std::string> text;

  // "panicked at {file}:{line}:{column}" and, with a text, ":\n{text}".
  std::string full_message() const;
};

using FatalHook = std::function<void(const FatalInfo&)>;

// Takes the current hook out (the default one, printing to standard error, when none was set).
FatalHook take_fatal_hook();
void set_fatal_hook(FatalHook hook);

// Thrown to unwind the failing thread after the hooks ran; caught by run_thread_body and main.
struct FatalUnwind {
  FatalInfo info;
};

[[noreturn]] void fatal_error(std::optional<std::string> text,
                              std::source_location where = std::source_location::current());

// Exit code of a process whose main thread hit a fatal error.
inline constexpr int FATAL_EXIT_CODE = 101;

}  // namespace quorvalen
