/*
 * Implements the readers declared in the header in layers. read_file_bytes reads a file,
 * read_trimmed trims its result and read_number parses the trimmed text, so a failure at any layer
 * becomes absent. The remaining helpers parse CPU lists, list folders, join live paths onto a root
 * and check UTF-8. None of them keeps state.
 */
#include "sysinfo/linux/sysfs_files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace quorvalen {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged; checking bad() after the read separates a read error
  // from an ordinary end of file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string trim_ascii(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(blanks);
  // All-blank or empty input gives an empty string.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> read_trimmed(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  std::string text = trim_ascii(*bytes);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> read_number(const std::filesystem::path& path) {
  auto text = read_trimmed(path);
  if (!text) return std::nullopt;
  int base = 10;
  std::string_view digits = *text;
  // The prefix needs at least one digit after it, so "0x" alone is parsed as decimal and fails;
  // signs and inner blanks also fail because the digits must fill the text. For example "0x10de"
  // gives 4318 and "42" gives 42.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint32_t>> parse_cpu_list(const std::string& text) {
  std::vector<std::uint32_t> cpus;
  std::string trimmed = trim_ascii(text);
  // Empty or blank text gives an empty list, not absent.
  if (trimmed.empty()) return cpus;
  std::stringstream parts(trimmed);
  std::string part;
  // Each comma-separated part is a number or low-high, and an empty part, as in "1,,2", makes the
  // whole list absent; for example "0-3,8,10-11" gives 0,1,2,3,8,10,11.
  while (std::getline(parts, part, ',')) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    const char* begin = part.data();
    const char* end = part.data() + part.size();
    auto first = std::from_chars(begin, end, low);
    if (first.ec != std::errc()) return std::nullopt;
    high = low;
    if (first.ptr != end) {
      if (*first.ptr != '-') return std::nullopt;
      auto second = std::from_chars(first.ptr + 1, end, high);
      if (second.ec != std::errc() || second.ptr != end || high < low) return std::nullopt;
    }
    // A corrupt list must not make us allocate billions of entries.
    if (high - low > 65536) return std::nullopt;
    for (std::uint32_t cpu = low; cpu <= high; ++cpu) cpus.push_back(cpu);
  }
  // Overlapping parts such as "0-3,2" are merged by sorting and then removing duplicates.
  std::sort(cpus.begin(), cpus.end());
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  return cpus;
}

std::vector<std::string> sorted_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  // An error while iterating ends the listing with the names gathered so far.
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path under_root(const std::filesystem::path& root, const std::string& absolute) {
  // Leading slashes must go, because path's operator/ with an absolute right side replaces the
  // root instead of appending to it.
  std::string relative = absolute;
  while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
  return root / relative;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // The lead byte and all its continuation bytes must lie inside the text, so a truncated
    // sequence at the end fails.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static const std::uint32_t SMALLEST[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), code points past U+10FFFF and
    // UTF-16 surrogates such as ED A0 80.
    if (code < SMALLEST[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace quorvalen
