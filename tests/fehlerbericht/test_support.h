// Small helpers shared by the fault-report tests: a private temporary folder, a scoped
// environment variable, whole-file reading and the top-level keys of a JSON text.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "json/parse.h"

namespace quorvalen::testing_support {

// mkdtemp replaces the X's to create a fresh folder with owner-only access. temp_directory_path
// reads TMPDIR, but only when the TempFolder is constructed.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-h12-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // Removes the whole tree and ignores errors, so the destructor never throws.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets or unsets one variable and puts back its earlier value, or its absence, when destroyed.
// Only the name pointer is kept, so the name must outlive the object; every use passes a string
// literal.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // This pointer is not copied, so it must stay valid for the object's whole life.
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty string.
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A text that fails to parse gives a default-constructed JsonValue instead of an error.
inline JsonValue parse_or_null(const std::string& text) {
  auto parsed = parse_json(text);
  return parsed.ok() ? parsed.value() : JsonValue();
}

// The keys of the outermost object in written order (keys at nesting depth 1).
inline std::vector<std::string> top_level_keys(const std::string& json) {
  std::vector<std::string> keys;
  int depth = 0;
  bool in_string = false;
  std::string current;
  bool expecting_key = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    // Inside a string a backslash adds the next character as it stands, so an escaped quote does
    // not end the string. Keys are not unescaped: "\n" comes out as "n".
    if (in_string) {
      if (c == '\\') {
        current += json[++i];
      } else if (c == '"') {
        in_string = false;
        // A string counts as a key only at depth 1 and only right after the opening brace or a
        // depth-1 comma. Closing any string clears the flag, so values never count. In
        // {"a":"b","c":[1]} the result is "a" and "c".
        if (depth == 1 && expecting_key) keys.push_back(current);
        expecting_key = false;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
      if (depth == 1) expecting_key = true;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expecting_key = true;
    }
  }
  return keys;
}

}  // namespace quorvalen::testing_support
