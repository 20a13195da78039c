// Where the window's fonts come from: fixed file names searched in the font folders.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "plattform/folders.h"
#include "plattform/regular_file.h"
#include "ui/schrift/schrift.h"
#include "util/utf8.h"

namespace quorvalen {

// Families in order of preference, each with its regular file names and then its bold ones, tried
// in that order.
const std::vector<FontCandidate> SANS_CANDIDATES = {
    {"Segoe UI", {"segoeui.ttf"}, {"seguisb.ttf", "segoeuib.ttf"}},
    {"Roboto", {"Roboto-Regular.ttf"}, {"Roboto-Medium.ttf", "Roboto-Bold.ttf"}},
    {"Arial", {"arial.ttf"}, {"arialbd.ttf"}},
    {"DejaVu Sans", {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
};

// No bold names here: only the regular monospace face is ever loaded.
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

// Only A to Z are folded; every other byte, including those of multi-byte UTF-8 sequences, must
// match exactly.
bool same_name_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// No real font comes near this; a larger file is treated as unreadable.
constexpr std::size_t MAX_FONT_FILE_BYTES = std::size_t{64} << 20;

// "A, B oder C".
std::string listed(const std::vector<std::string>& items) {
  // An empty list gives an empty text and a single item stands alone: {"A", "B", "C"} gives "A, B
  // oder C".
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " oder " : ", ";
    text += items[i];
  }
  return text;
}

// Names every family of the table and every folder searched, the home folder as "~".
std::string no_font_message(std::string_view kind, const std::vector<FontCandidate>& candidates,
                            const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> families, places;
  for (const FontCandidate& candidate : candidates) families.emplace_back(candidate.family);
  for (const std::filesystem::path& folder : folders) places.push_back(display_path(folder));
  std::string text = "keine " + std::string(kind) + " gefunden: " + listed(families);
  if (!places.empty()) text += " in " + listed(places);
  return text;
}

}  // namespace

std::vector<std::filesystem::path> font_folders() {
  // The fixed system folders come first, so a file found there wins over the same name in the home
  // folder.
  std::vector<std::filesystem::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (std::optional<std::filesystem::path> home = home_folder()) folders.push_back(*home / ".local/share/fonts");
  return folders;
}

std::optional<std::filesystem::path> find_font_file(const std::filesystem::path& folder, std::string_view file_name,
                                                    unsigned depth) {
  const std::filesystem::path direct = folder / file_name;
  struct stat info;
  // The exact name is tried first with a single stat; anything that is not a directory is accepted
  // here, and read_regular_file sorts out the rest later.
  if (stat(direct.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return direct;
  // Folders at depth 4 only get this direct check, so the search reaches at most four levels below
  // the starting folder.
  if (depth >= 4) return std::nullopt;

  DIR* listing = opendir(folder.c_str());
  if (!listing) return std::nullopt;
  std::vector<std::string> subfolders;
  std::optional<std::filesystem::path> found;
  // The listing gathers subfolders and looks for a case-insensitive match in the same pass,
  // stopping at the first match in readdir's order.
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::filesystem::path path = folder / name;
    // stat follows symbolic links, so a link to a folder is searched as a folder; the depth limit
    // bounds how far such links lead.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      subfolders.emplace_back(name);
      continue;
    }
    // Names that are not valid UTF-8 are never matched, even if their bytes would agree after
    // folding.
    if (is_valid_utf8(name) && same_name_ignoring_ascii_case(name, file_name)) {
      found = path;
      break;
    }
  }
  closedir(listing);
  if (found) return found;

  // Byte order: upper-case letters sort before lower-case ones.
  std::sort(subfolders.begin(), subfolders.end());
  // Subfolders are searched depth first after the files of this folder, in sorted order, so the
  // result does not depend on readdir's order.
  for (const std::string& sub : subfolders) {
    if (std::optional<std::filesystem::path> hit = find_font_file(folder / sub, file_name, depth + 1)) return hit;
  }
  return std::nullopt;
}

std::optional<Schriftschnitt> load_font_face(const std::vector<FontCandidate>& candidates, bool bold,
                                             const std::vector<std::filesystem::path>& folders, float weight) {
  for (const FontCandidate& candidate : candidates) {
    // For each file name every folder is searched before the next name is tried, so an earlier
    // candidate in any folder beats a later one anywhere.
    for (std::string_view file_name : bold ? candidate.bold : candidate.regular) {
      std::optional<std::filesystem::path> path;
      for (const std::filesystem::path& folder : folders) {
        if ((path = find_font_file(folder, file_name, 0))) break;
      }
      if (!path) continue;
      // A FIFO or a device carrying a font's name must neither block the start nor be read without end.
      Ergebnis<std::string> bytes = read_regular_file(*path, MAX_FONT_FILE_BYTES);
      // A file that cannot be read, or that parse refuses, does not end the search; the next name
      // or family is tried.
      if (!bytes) continue;
      std::vector<std::uint8_t> font(bytes->begin(), bytes->end());
      if (std::optional<Schriftschnitt> face = Schriftschnitt::parse(std::move(font), weight)) return face;
    }
  }
  return std::nullopt;
}

Ergebnis<Schriften> load_ui_fonts_from(const std::vector<std::filesystem::path>& folders) {
  // The weights passed on are 400 for regular and 600 for the bold face.
  std::optional<Schriftschnitt> sans = load_font_face(SANS_CANDIDATES, false, folders, 400.0f);
  if (!sans) return fehler(no_font_message("Textschrift", SANS_CANDIDATES, folders));
  std::optional<Schriftschnitt> sans_bold = load_font_face(SANS_CANDIDATES, true, folders, 600.0f);
  // Without any bold file the regular face at weight 600 draws heavier when it is variable.
  if (!sans_bold) sans_bold = load_font_face(SANS_CANDIDATES, false, folders, 600.0f);
  // Reached only when no bold file loads and the regular face, read again at weight 600, is
  // refused as well.
  if (!sans_bold) return fehler("die Textschrift laesst sich nicht laden");
  std::optional<Schriftschnitt> mono = load_font_face(MONO_CANDIDATES, false, folders, 400.0f);
  // Sans is checked before mono, so when both are missing only the sans message is returned.
  if (!mono) return fehler(no_font_message("Festbreitenschrift", MONO_CANDIDATES, folders));
  return Schriften{std::move(*sans), std::move(*sans_bold), std::move(*mono), new_glyph_cache()};
}

Ergebnis<Schriften> load_ui_fonts() { return load_ui_fonts_from(font_folders()); }

}  // namespace quorvalen
