#include "fehlerbericht/waechter/guard_input.h"

#include <unistd.h>

#include <cerrno>

#include "json/utf8.h"

namespace quorvalen {
namespace {

// Code points with the White_Space property outside ASCII, as UTF-8.
constexpr std::string_view WIDE_SPACES[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                            "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                            "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Hands one line over; false when the reader must stop.
bool deliver(std::string_view line, LineChannel& channel) {
  if (to_valid_utf8(line) != line) {
    channel.send_end();
    return false;
  }
  return channel.send_text(std::string(trim_trailing_white_space(line)));
}

}  // namespace

std::string_view trim_trailing_white_space(std::string_view line) {
  while (!line.empty()) {
    if (is_ascii_space(line.back())) {
      line.remove_suffix(1);
      continue;
    }
    bool trimmed = false;
    for (std::string_view space : WIDE_SPACES) {
      if (line.ends_with(space)) {
        line.remove_suffix(space.size());
        trimmed = true;
        break;
      }
    }
    if (!trimmed) break;
  }
  return line;
}

void read_guard_input(int fd, LineChannel& channel) {
  std::string line;       // the current line so far, without its line feed
  bool too_long = false;  // the current line passed the limit: the rest of it is skipped
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A last line without its line feed still counts as a line.
      if (got == 0 && !too_long && !line.empty() && !deliver(line, channel)) return;
      channel.send_end();
      return;
    }
    // Only the new bytes are searched for line ends.
    std::string_view rest(buffer, static_cast<std::size_t>(got));
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (!too_long && line.size() + piece.size() > GUARD_LINE_LIMIT) {
        too_long = true;
        std::string().swap(line);
      }
      if (!too_long) line.append(piece);
      if (end == std::string_view::npos) break;
      if (!too_long && !deliver(line, channel)) return;
      line.clear();
      too_long = false;
    }
  }
}

}  // namespace quorvalen
