// Where the window's fonts come from: fixed file names searched in the font folders.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "plattform/folders.h"
#include "ui/schrift/schrift.h"
#include "util/utf8.h"

namespace quorvalen {

const std::vector<FontCandidate> SANS_CANDIDATES = {
    {"Segoe UI", {"segoeui.ttf"}, {"seguisb.ttf", "segoeuib.ttf"}},
    {"Roboto", {"Roboto-Regular.ttf"}, {"Roboto-Medium.ttf", "Roboto-Bold.ttf"}},
    {"Arial", {"arial.ttf"}, {"arialbd.ttf"}},
    {"DejaVu Sans", {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
};

const std::vector<FontCandidate> MONO_CANDIDATES = {
    {"Cascadia Mono", {"CascadiaMono.ttf"}, {}},
    {"Consolas", {"consola.ttf"}, {}},
    {"Liberation Mono", {"LiberationMono-Regular.ttf"}, {}},
    {"Courier New", {"cour.ttf"}, {}},
    {"DejaVu Sans Mono", {"DejaVuSansMono.ttf"}, {}},
};

namespace {

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(text, pos);
    // A real U+FFFD takes three bytes; the decoder's stand-in for a bad byte takes one.
    if (c == U'\uFFFD' && pos - start != 3) return false;
  }
  return true;
}

bool same_name_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (std::optional<std::filesystem::path> home = home_folder()) folders.push_back(*home / ".local/share/fonts");
  return folders;
}

std::optional<std::filesystem::path> find_font_file(const std::filesystem::path& folder, std::string_view file_name,
                                                    unsigned depth) {
  const std::filesystem::path direct = folder / file_name;
  struct stat info;
  if (stat(direct.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return direct;
  if (depth >= 4) return std::nullopt;

  DIR* listing = opendir(folder.c_str());
  if (!listing) return std::nullopt;
  std::vector<std::string> subfolders;
  std::optional<std::filesystem::path> found;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::filesystem::path path = folder / name;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      subfolders.emplace_back(name);
      continue;
    }
    if (is_valid_utf8(name) && same_name_ignoring_ascii_case(name, file_name)) {
      found = path;
      break;
    }
  }
  closedir(listing);
  if (found) return found;

  // Byte order: upper-case letters sort before lower-case ones.
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& sub : subfolders) {
    if (std::optional<std::filesystem::path> hit = find_font_file(folder / sub, file_name, depth + 1)) return hit;
  }
  return std::nullopt;
}

std::optional<Schriftschnitt> load_font_face(const std::vector<FontCandidate>& candidates, bool bold,
                                             const std::vector<std::filesystem::path>& folders, float weight) {
  for (const FontCandidate& candidate : candidates) {
    for (std::string_view file_name : bold ? candidate.bold : candidate.regular) {
      std::optional<std::filesystem::path> path;
      for (const std::filesystem::path& folder : folders) {
        if ((path = find_font_file(folder, file_name, 0))) break;
      }
      if (!path) continue;
      std::optional<std::vector<std::uint8_t>> bytes = read_whole_file(*path);
      if (!bytes) continue;
      if (std::optional<Schriftschnitt> face = Schriftschnitt::parse(std::move(*bytes), weight)) return face;
    }
  }
  return std::nullopt;
}

Ergebnis<Schriften> load_ui_fonts_from(const std::vector<std::filesystem::path>& folders) {
  std::optional<Schriftschnitt> sans = load_font_face(SANS_CANDIDATES, false, folders, 400.0f);
  if (!sans) return fehler("keine Schrift aus --sans gefunden (Segoe UI, Roboto, Arial)");
  std::optional<Schriftschnitt> sans_bold = load_font_face(SANS_CANDIDATES, true, folders, 600.0f);
  // Without any bold file the regular face at weight 600 draws heavier when it is variable.
  if (!sans_bold) sans_bold = load_font_face(SANS_CANDIDATES, false, folders, 600.0f);
  if (!sans_bold) return fehler("--sans laesst sich nicht laden");
  std::optional<Schriftschnitt> mono = load_font_face(MONO_CANDIDATES, false, folders, 400.0f);
  if (!mono) return fehler("keine Schrift aus --mono gefunden (Cascadia Mono, Consolas)");
  return Schriften{std::move(*sans), std::move(*sans_bold), std::move(*mono), new_glyph_cache()};
}

Ergebnis<Schriften> load_ui_fonts() { return load_ui_fonts_from(font_folders()); }

}  // namespace quorvalen
