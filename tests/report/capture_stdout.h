// Runs a piece of code with standard output (fd 1) pointed at a temporary file and returns
// what it wrote.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace quorvalen {

inline std::string capture_stdout(const std::function<void()>& body) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(sink), STDOUT_FILENO);
  body();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string text;
  std::rewind(sink);
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, sink)) text.append(buffer, got);
  std::fclose(sink);
  return text;
}

}  // namespace quorvalen
