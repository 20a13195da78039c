/*
 * Checks how the UI fonts are found and loaded. find_font_file looks for one file name in a folder
 * tree; load_ui_fonts_from goes through a table of candidate names per face across an ordered list
 * of folders and keeps the first file that parses; a failure names the families and folders
 * searched. The fixture gives each test its own temporary root, into which copies of the DejaVu
 * files are placed under candidate names. The fingerprint of the loaded face then shows which copy
 * was picked.
 */
#include "ui/schrift/schrift.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Most tests copy or parse DejaVu Sans, Sans Bold and Sans Mono from here, so these three files
// must be installed.
const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu";

// A face's fingerprint: the advances of a few letters tell the DejaVu files apart.
std::vector<std::int32_t> fingerprint(const Schriftschnitt& face) {
  std::vector<std::int32_t> advances;
  // The advances of i, W and m differ between the three DejaVu files, so equal fingerprints mean
  // the same source file.
  for (char32_t c : {U'i', U'W', U'm'}) advances.push_back(face.advance(face.glyph_index(c)));
  return advances;
}

std::vector<std::int32_t> fingerprint_of(const char* dejavu_file) {
  std::ifstream in(DEJAVU / dejavu_file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The parse result is dereferenced unchecked, so the file must exist and be a valid font.
  return fingerprint(*Schriftschnitt::parse(std::move(bytes), 400));
}

class FontFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvalen-fonts-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string; each
    // test starts with an empty root that TearDown deletes.
    root_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(root_); }

  // Puts a copy of a DejaVu file under another name, creating the folders on the way.
  fs::path place(const fs::path& relative, const char* dejavu_file) {
    const fs::path target = root_ / relative;
    fs::create_directories(target.parent_path());
    // copy_file refuses an existing target, so a test that places the same name twice must remove
    // it first, as the loop near the end does.
    fs::copy_file(DEJAVU / dejavu_file, target);
    return target;
  }
  fs::path touch(const fs::path& relative) {
    const fs::path target = root_ / relative;
    fs::create_directories(target.parent_path());
    // Opening and closing an ofstream leaves an empty file, or truncates one already there.
    std::ofstream(target).flush();
    return target;
  }

  fs::path root_;
};

TEST_F(FontFolders, FindsFilesByNameInAnyCaseDownToFourLevels) {
  const fs::path direct = touch("sys/segoeui.ttf");
  const fs::path capitals = touch("sys/ARIAL.TTF");
  const fs::path deep = touch("sys/a/b/c/d/cour.ttf");
  touch("sys/a/b/c/d/e/consola.ttf");                 // five levels below: out of reach
  fs::create_directories(root_ / "sys/arialbd.ttf");  // a folder is never the file
  const fs::path upper_first = touch("sys/B/Roboto-Medium.ttf");
  touch("sys/a/Roboto-Medium.ttf");

  const fs::path sys = root_ / "sys";
  EXPECT_EQ(find_font_file(sys, "segoeui.ttf", 0), direct);
  EXPECT_EQ(find_font_file(sys, "arial.ttf", 0), capitals);
  EXPECT_EQ(find_font_file(sys, "cour.ttf", 0), deep);
  EXPECT_EQ(find_font_file(sys, "consola.ttf", 0), std::nullopt);
  EXPECT_EQ(find_font_file(sys, "arialbd.ttf", 0), std::nullopt);
  EXPECT_EQ(find_font_file(sys, "Roboto-Medium.ttf", 0), upper_first);  // "B" sorts before "a"
  // A folder that does not exist yields no match, not an error.
  EXPECT_EQ(find_font_file(root_ / "missing", "segoeui.ttf", 0), std::nullopt);
  // Names must match whole: a prefix of a file name finds nothing.
  EXPECT_EQ(find_font_file(sys, "segoeui.tt", 0), std::nullopt);
}

TEST_F(FontFolders, FirstUsableCandidateInTableOrder) {
  const auto sans = fingerprint_of("DejaVuSans.ttf");
  const auto bold = fingerprint_of("DejaVuSans-Bold.ttf");
  const auto mono = fingerprint_of("DejaVuSansMono.ttf");
  const fs::path sys = root_ / "sys", user = root_ / "user";

  // Roboto Medium comes before Roboto Bold for the bold face.
  place("sys/Roboto-Regular.ttf", "DejaVuSans.ttf");
  // The Medium copy holds the Mono file, so a bold fingerprint equal to mono shows Medium won over
  // the Bold file placed one level deeper.
  place("sys/Roboto-Medium.ttf", "DejaVuSansMono.ttf");
  place("sys/x/Roboto-Bold.ttf", "DejaVuSans-Bold.ttf");
  place("sys/fonts/cour.ttf", "DejaVuSansMono.ttf");
  Ergebnis<Schriften> roboto = load_ui_fonts_from({sys, user});
  ASSERT_TRUE(roboto.ok()) << roboto.fehler();
  EXPECT_EQ(fingerprint(roboto->sans), sans);
  EXPECT_EQ(fingerprint(roboto->sans_bold), mono);
  EXPECT_EQ(fingerprint(roboto->mono), mono);
  // Loading parses faces but draws no glyph, so the glyph cache starts empty.
  EXPECT_TRUE(roboto->cache.empty());

  // Segoe UI without its bold files takes the bold face from a later row.
  place("user/segoeui.ttf", "DejaVuSans-Bold.ttf");
  // An arialbd.ttf is present, yet the bold face still comes from the Medium file, which the table
  // lists first.
  place("user/arialbd.ttf", "DejaVuSans.ttf");
  Ergebnis<Schriften> segoe = load_ui_fonts_from({sys, user});
  ASSERT_TRUE(segoe.ok());
  EXPECT_EQ(fingerprint(segoe->sans), bold);
  EXPECT_EQ(fingerprint(segoe->sans_bold), mono);  // Roboto Medium still comes first

  // An empty file is no font: the search goes on with the next name.
  touch("sys/segoeui.ttf");
  Ergebnis<Schriften> skipped = load_ui_fonts_from({sys, user});
  ASSERT_TRUE(skipped.ok());
  // The empty file in the first folder decides for its name: the user's copy of the same name is
  // not tried, and the search moves on to the next name.
  EXPECT_EQ(fingerprint(skipped->sans), sans);  // Roboto Regular, not the user's Segoe UI
}

TEST_F(FontFolders, AnUnreadableFileInTheFirstFolderDecidesForItsName) {
  const fs::path sys = root_ / "sys", user = root_ / "user";
  fs::create_directories(sys);
  // The link appears in the folder listing but opening it fails, like the empty file in the test
  // before.
  fs::create_symlink(root_ / "nowhere.ttf", sys / "segoeui.ttf");  // listed, but cannot be read
  place("user/segoeui.ttf", "DejaVuSans-Bold.ttf");
  place("user/DejaVuSans.ttf", "DejaVuSans.ttf");
  place("user/DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  Ergebnis<Schriften> fonts = load_ui_fonts_from({sys, user});
  ASSERT_TRUE(fonts.ok()) << fonts.fehler();
  EXPECT_EQ(fingerprint(fonts->sans), fingerprint_of("DejaVuSans.ttf"));
  // No bold file in any row: the regular file serves at weight 600.
  EXPECT_EQ(fingerprint(fonts->sans_bold), fingerprint_of("DejaVuSans.ttf"));
}

TEST_F(FontFolders, MissingFacesNameTheFamiliesAndFoldersSearched) {
  const fs::path sys = root_ / "sys";
  fs::create_directories(sys);
  const std::string in_sys = " in " + sys.string();
  EXPECT_EQ(load_ui_fonts_from({sys}).fehler(),
            "keine Textschrift gefunden: Segoe UI, Roboto, Arial oder DejaVu Sans" + in_sys);
  place("sys/arial.ttf", "DejaVuSans.ttf");
  EXPECT_EQ(load_ui_fonts_from({sys}).fehler(),
            "keine Festbreitenschrift gefunden: Cascadia Mono, Consolas, Liberation Mono, Courier New oder "
            "DejaVu Sans Mono" +
                in_sys);
  place("sys/cour.ttf", "DejaVuSansMono.ttf");
  EXPECT_TRUE(load_ui_fonts_from({sys}).ok());
  // With no folders at all the message ends after the family names, without an " in " part.
  EXPECT_EQ(load_ui_fonts_from({}).fehler(), "keine Textschrift gefunden: Segoe UI, Roboto, Arial oder DejaVu Sans");
}

TEST_F(FontFolders, TheHomeFolderIsWrittenAsTildeInTheError) {
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  const std::string message = load_ui_fonts_from({"/nowhere", root_ / "home/.local/share/fonts", root_ / "x"}).fehler();
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
  // Only the folder under HOME is shortened to ~; the others stay as full paths, joined by commas
  // with "oder" before the last.
  EXPECT_TRUE(message.ends_with(" in /nowhere, ~/.local/share/fonts oder " + (root_ / "x").string())) << message;
}

// Things that carry the first candidate's name in the user's font folder but are no font file
// to read: each is passed over at once and the next candidate serves.
TEST_F(FontFolders, OddFilesUnderAFontsNameArePassedOver) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool needs_permissions;  // root reads any file whatever its mode
  };
  const std::vector<Case> cases = {
      {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, false},
      {"a link to nothing", [this](const fs::path& p) { fs::create_symlink(root_ / "nowhere.ttf", p); }, false},
      {"a font grown past 64 MiB",
       [](const fs::path& p) {
         fs::copy_file(DEJAVU / "DejaVuSans-Bold.ttf", p);
         fs::resize_file(p, (std::uintmax_t{64} << 20) + 1);
       },
       false},
      {"a font nobody may read",
       [](const fs::path& p) {
         fs::copy_file(DEJAVU / "DejaVuSans-Bold.ttf", p);
         fs::permissions(p, fs::perms::none);
       },
       true},
  };
  const auto regular = fingerprint_of("DejaVuSans.ttf");
  for (const Case& c : cases) {
    // As root the permission bits do not stop reading, so that case could not show anything and is
    // skipped.
    if (c.needs_permissions && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.what);
    const fs::path fonts = root_ / "home/.local/share/fonts";
    // Each case starts from a fresh user folder; the Roboto-Regular and Mono copies make loading
    // succeed once the odd segoeui.ttf entry is passed over.
    fs::remove_all(root_ / "home");
    place("home/.local/share/fonts/Roboto-Regular.ttf", "DejaVuSans.ttf");
    place("home/.local/share/fonts/DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
    // A FIFO with no writer or a link to /dev/zero never yields a finished font, so this loop only
    // returns if such entries are not waited on; 64 MiB plus one byte is 67108865 bytes.
    c.make(fonts / "segoeui.ttf");
    Ergebnis<Schriften> loaded = load_ui_fonts_from({fonts});
    ASSERT_TRUE(loaded.ok()) << loaded.fehler();
    EXPECT_EQ(fingerprint(loaded->sans), regular);
  }
}

TEST(FontFolderList, SystemFoldersThenTheUsersOwn) {
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", "/home/anna", 1);
  // The system folders come first and the user folder is derived from HOME, which is restored
  // before the comparison.
  const std::vector<fs::path> folders = font_folders();
  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
  EXPECT_EQ(folders,
            (std::vector<fs::path>{"/usr/share/fonts", "/usr/local/share/fonts", "/home/anna/.local/share/fonts"}));
}

TEST(LoadUiFonts, FindsFacesInTheMachinesFontFolders) {
  // The install script puts DejaVu there; a machine may have earlier candidates too.
  Ergebnis<Schriften> fonts = load_ui_fonts();
  ASSERT_TRUE(fonts.ok()) << fonts.fehler();
  // face returns a reference to the member itself, not a copy.
  EXPECT_EQ(&fonts->face(FontStyle::SansBold), &fonts->sans_bold);
  EXPECT_EQ(&fonts->face(FontStyle::Mono), &fonts->mono);
  EXPECT_NE(fonts->mono.glyph_index(U'a'), 0);
}

TEST(LoadUiFonts, DejaVuFacesAndTheirMetrics) {
  // Loading from the DejaVu folder alone picks the DejaVu faces whatever else the machine has
  // installed.
  Ergebnis<Schriften> fonts = load_ui_fonts_from({DEJAVU});
  ASSERT_TRUE(fonts.ok()) << fonts.fehler();
  EXPECT_EQ(fingerprint(fonts->sans), fingerprint_of("DejaVuSans.ttf"));
  EXPECT_EQ(fingerprint(fonts->sans_bold), fingerprint_of("DejaVuSans-Bold.ttf"));
  EXPECT_EQ(fingerprint(fonts->mono), fingerprint_of("DejaVuSansMono.ttf"));
  EXPECT_EQ(fonts->sans.units_per_em(), 2048);
  // DejaVu Sans uses 2048 units per em, with 1901 above and 483 below the baseline.
  EXPECT_EQ(fonts->sans.ascender(), 1901);
  EXPECT_EQ(fonts->sans.descender(), -483);
}

TEST(Schriftschnitt, RefusesBytesThatAreNoFont) {
  // An empty vector and 100 bytes of 7 are both refused, so parse checks the bytes before any
  // glyph lookup.
  EXPECT_FALSE(Schriftschnitt::parse({}, 400));
  EXPECT_FALSE(Schriftschnitt::parse(std::vector<std::uint8_t>(100, 7), 400));
}

}  // namespace
}  // namespace quorvalen
