/*
 * Tests loading the normalizer tables in two ways: the built-in tables through load_normalizer,
 * and JSON text handed to load_normalizer_from as a models document and a families document.
 * Successful loads are checked for the size of each list, for optional lists that come back empty,
 * and for blocked terms that match case-insensitively. Failed loads are checked only for the start
 * of the error text, which names the broken document or the refused entry.
 */
#include "normalize/normalizer.h"

#include <gtest/gtest.h>

#include "normalize/name_cleaning.h"

namespace quorvalen {
namespace {

// A minimal families document with one row carrying device, revision and model, used wherever only
// the models document is under test.
const char* const GOOD_FAMILIES =
    R"({"version": 1, "zeilen": [{"geraet": "0x67b0", "revision": "0x80", "modell": "X"}]})";
// A minimal models document with one cleaning rule and one blocked name in mixed case; it leaves
// out laufwerke and ausfuehrungen, which the second test expects to load as empty lists.
const char* const GOOD_MODELS =
    R"({"version": 5, "bereinigung": [{"muster": "\\s+", "ersetze": " "}], "gesperrt": ["Hyper-V Video"]})";

TEST(LoadNormalizer, BuiltInTablesLoadCompletely) {
  auto loaded = load_normalizer();
  ASSERT_TRUE(loaded.ok()) << loaded.fehler();
  EXPECT_EQ(loaded->bereinigung.size(), 16u);
  EXPECT_EQ(loaded->laufwerke.size(), 1u);
  EXPECT_EQ(loaded->gesperrt.size(), 33u);
  EXPECT_EQ(loaded->ausfuehrungen.size(), 27u);
  EXPECT_EQ(loaded->familien.size(), 32u);
  // Besides returning the tables, the load fills the shared NORMALIZER, which must then report the
  // same 32 families.
  ASSERT_TRUE(NORMALIZER.get().has_value());
  EXPECT_EQ(NORMALIZER.get()->familien.size(), 32u);
}

TEST(LoadNormalizer, OptionalListsMayBeMissingAndTermsAreLowerCased) {
  auto loaded = load_normalizer_from(GOOD_MODELS, GOOD_FAMILIES);
  ASSERT_TRUE(loaded.ok()) << loaded.fehler();
  EXPECT_TRUE(loaded->laufwerke.empty());
  EXPECT_TRUE(loaded->ausfuehrungen.empty());
  // The blocked term is stored lower-cased, and is_blocked finds it inside a longer name whatever
  // its case, as "Microsoft HYPER-V Video" shows.
  EXPECT_EQ(loaded->gesperrt, std::vector<std::string>{"hyper-v video"});
  EXPECT_TRUE(is_blocked(*loaded, "Microsoft HYPER-V Video"));
}

struct BrokenCase {
  const char* models;
  const char* families;
  const char* expected_start;
};

TEST(LoadNormalizer, BrokenDocumentsNameTheirFault) {
  // The cases are: no version; no bereinigung; no gesperrt; text after the closing brace; a rule
  // that does not compile; a row without geraet; a device that is not hex; the revision 0x100; a
  // slug with capitals and a space; and a size of 0 GB.
  const BrokenCase cases[] = {
      {R"({"bereinigung": [], "gesperrt": []})", GOOD_FAMILIES, "data/models.json ist kaputt: "},
      {R"({"version": 5, "gesperrt": []})", GOOD_FAMILIES, "data/models.json ist kaputt: "},
      {R"({"version": 5, "bereinigung": []})", GOOD_FAMILIES, "data/models.json ist kaputt: "},
      {R"({"version": 5, "bereinigung": [], "gesperrt": []} x)", GOOD_FAMILIES, "data/models.json ist kaputt: "},
      {R"({"version": 5, "bereinigung": [{"muster": "(abc", "ersetze": ""}], "gesperrt": []})", GOOD_FAMILIES,
       "Regel '(abc' ist kein gueltiger Ausdruck: "},
      {GOOD_MODELS, R"({"version": 1, "zeilen": [{"modell": "X"}]})", "data/gpu_families.json ist kaputt: "},
      {GOOD_MODELS, R"({"version": 1, "zeilen": [{"geraet": "0xzz"}]})",
       "data/gpu_families.json: '0xzz' ist keine PCI-Geraetekennung"},
      {GOOD_MODELS, R"({"version": 1, "zeilen": [{"geraet": "0x6938", "revision": "0x100"}]})",
       "data/gpu_families.json: '0x100' ist keine PCI-Revision (Geraet 0x6938)"},
      {R"({"version": 5, "bereinigung": [], "gesperrt": [], "ausfuehrungen": [{"slug": "Nvidia RTX", "gb": 8}]})",
       GOOD_FAMILIES, "data/models.json: Ausfuehrung 'Nvidia RTX' mit 8 GB ist kein gueltiger Eintrag"},
      {R"({"version": 5, "bereinigung": [], "gesperrt": [], "ausfuehrungen": [{"slug": "rtx", "gb": 0}]})",
       GOOD_FAMILIES, "data/models.json: Ausfuehrung 'rtx' mit 0 GB ist kein gueltiger Eintrag"},
  };
  for (const BrokenCase& c : cases) {
    auto loaded = load_normalizer_from(c.models, c.families);
    ASSERT_FALSE(loaded.ok()) << c.models << " / " << c.families;
    // rfind from position 0 only tests whether the error text begins with expected_start, so the
    // detail after the prefix, such as the reader's own message, may vary.
    EXPECT_EQ(loaded.fehler().rfind(c.expected_start, 0), 0u) << loaded.fehler();
  }
}

TEST(LoadNormalizer, ReaderFaultCarriesLineAndColumn) {
  // The second "version" key sits on the third line of the text; the load must refuse the
  // duplicate key and report that line.
  auto loaded = load_normalizer_from("{\n  \"version\": 5,\n  \"version\": 6}", GOOD_FAMILIES);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.fehler().find("Zeile 3"), std::string::npos) << loaded.fehler();
}

}  // namespace
}  // namespace quorvalen
