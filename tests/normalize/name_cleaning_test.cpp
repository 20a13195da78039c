/*
 * Tests the name normaliser loaded from its tables. clean_name turns raw hardware strings into a
 * display name and a lower-case slug, or rejects them, and laufwerk adds rules for drives.
 * make_slug builds slugs alone, and apply_ausfuehrung appends a listed memory size.
 * resolve_gpu_family narrows a series to a single model from probed ids and limits, and
 * parse_hex_u16 and parse_hex_u8 read hexadecimal ids. Every test shares one loaded set of tables.
 */
#include "normalize/name_cleaning.h"

#include <gtest/gtest.h>

namespace quorvalen {
namespace {

const Normalizer& tables() {
  // Loaded on the first call and kept for the rest of the test run.
  static const Normalizer normalizer = load_normalizer().wert();
  return normalizer;
}

struct NameCase {
  const char* raw;
  const char* name;
  const char* slug;
};

TEST(CleanName, RealWorldNamesGiveDisplayNamesAndSlugs) {
  // Mark suffixes, clock speeds, core counts, graphics tails, company suffixes and a bracketed
  // board code are dropped. Runs of blanks and tabs become one blank, and leading and trailing
  // blanks go.
  const NameCase cases[] = {
      // processors
      {"Intel(R) Core(TM) i7-14700K CPU @ 3.40GHz", "Intel Core i7-14700K", "intel-core-i7-14700k"},
      {"AMD Ryzen 9 9950X3D 16-Core Processor", "AMD Ryzen 9 9950X3D", "amd-ryzen-9-9950x3d"},
      {"13th Gen Intel(R) Core(TM) i9-13900K", "Intel Core i9-13900K", "intel-core-i9-13900k"},
      {"Intel(R) Xeon(R) CPU E5-2690 v4 @ 2.60GHz", "Intel Xeon E5-2690 v4", "intel-xeon-e5-2690-v4"},
      {"Intel(R) Xeon(R) CPU Max 9462", "Intel Xeon CPU Max 9462", "intel-xeon-cpu-max-9462"},
      {"Intel(R) Processor N100", "Intel N100", "intel-n100"},
      {"Intel(R) Xeon(R) Processor", "Intel Xeon", "intel-xeon"},
      {"AMD FX(tm)-8350 Eight-Core Processor", "AMD FX-8350", "amd-fx-8350"},
      {"AMD Ryzen 7 7840HS w/ Radeon 780M Graphics", "AMD Ryzen 7 7840HS", "amd-ryzen-7-7840hs"},
      {"AMD Ryzen 5 5600G with Radeon Graphics", "AMD Ryzen 5 5600G", "amd-ryzen-5-5600g"},
      {"AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G", "AMD A10-7850K", "amd-a10-7850k"},
      {"AMD Ryzen 7 PRO 4750U", "AMD Ryzen 7 PRO 4750U", "amd-ryzen-7-pro-4750u"},
      {"Intel64 Family 6 Model 167 Stepping 1, GenuineIntel", "Intel64", "intel64"},
      // the trailing "Processor" rule runs before the family rule
      {"AMD Athlon(tm) II X2 250 Processor, Family 16 Model 6", "AMD Athlon II X2 250 Processor",
       "amd-athlon-ii-x2-250-processor"},
      // graphics cards
      {"NVIDIA GeForce RTX 4090", "NVIDIA GeForce RTX 4090", "nvidia-geforce-rtx-4090"},
      {"AMD Radeon RX 7600 Core Edition", "AMD Radeon RX 7600 Core Edition", "amd-radeon-rx-7600-core-edition"},
      {"Intel(R) Arc(TM) B580 Graphics", "Intel Arc B580", "intel-arc-b580"},
      {"AMD Radeon(TM) Graphics", "AMD Radeon Graphics", "amd-radeon-graphics"},
      {"Radeon R7 200 Series", "Radeon R7 200 Series", "radeon-r7-200-series"},
      {"NVIDIA  GeForce\tRTX 3080 Laptop GPU ", "NVIDIA GeForce RTX 3080 Laptop GPU",
       "nvidia-geforce-rtx-3080-laptop-gpu"},
      // drives, general cleaning
      {"Samsung SSD 990 PRO 2TB", "Samsung SSD 990 PRO 2TB", "samsung-ssd-990-pro-2tb"},
      // boards and makers
      {"ASUSTeK COMPUTER INC.", "ASUSTeK COMPUTER", "asustek-computer"},
      {"Micro-Star International Co., Ltd.", "Micro-Star", "micro-star"},
      {"Gigabyte Technology Co., Ltd.", "Gigabyte Technology", "gigabyte-technology"},
      {"MAG B650 TOMAHAWK WIFI (MS-7D75)", "MAG B650 TOMAHAWK WIFI", "mag-b650-tomahawk-wifi"},
      {"ROG STRIX B650E-F GAMING WIFI", "ROG STRIX B650E-F GAMING WIFI", "rog-strix-b650e-f-gaming-wifi"},
      {"Z790 AORUS ELITE AX w/ WiFi", "Z790 AORUS ELITE AX w/ WiFi", "z790-aorus-elite-ax-w-wifi"},
      // only the ends are stripped, once each
      {", -Foo", "-Foo", "foo"},
  };
  for (const NameCase& c : cases) {
    // A rejected name stops the test at once, so later cases go unchecked.
    auto cleaned = clean_name(tables(), c.raw);
    ASSERT_TRUE(cleaned.has_value()) << c.raw;
    EXPECT_EQ(cleaned->name, c.name) << c.raw;
    EXPECT_EQ(cleaned->slug, c.slug) << c.raw;
  }
}

TEST(CleanName, NothingForEmptyBlockedOrPunctuationOnly) {
  // Blank-only input, blocked adapter names in any letter case, and punctuation alone all give no
  // result.
  for (const char* raw : {"  \t ", "\xc2\xa0", "Microsoft Basic Display Adapter", "MICROSOFT BASIC DISPLAY ADAPTER",
                          "VMware SVGA 3D", "!!! ---"}) {
    EXPECT_FALSE(clean_name(tables(), raw).has_value()) << raw;
  }
}

TEST(CleanName, FamilyFlagOnlyForSeriesSlugs) {
  // is_family is set for a slug ending in a series word after a model text; the word alone is not
  // a family.
  EXPECT_TRUE(clean_name(tables(), "AMD Radeon R9 200 Series")->is_family);
  EXPECT_FALSE(clean_name(tables(), "AMD Radeon RX 7900 XTX")->is_family);
  EXPECT_FALSE(clean_name(tables(), "Series")->is_family);
}

TEST(Laufwerk, DriveRulesShapeTheSlugButNeverLeaveOnlyACapacity) {
  // Drive rules drop the SSD and NVMe words and interface details such as form factor and bus, but
  // keep words when only a capacity or nothing would remain. SSD inside a longer token is also
  // kept.
  const NameCase cases[] = {
      {"Samsung SSD 990 PRO 2TB", "Samsung 990 PRO 2TB", "samsung-990-pro-2tb"},
      {"Samsung SSD 970 EVO Plus 1TB", "Samsung 970 EVO Plus 1TB", "samsung-970-evo-plus-1tb"},
      {"KIOXIA EXCERIA PLUS G3 SSD", "KIOXIA EXCERIA PLUS G3", "kioxia-exceria-plus-g3"},
      {"Micron 2400 NVMe 512GB", "Micron 2400 512GB", "micron-2400-512gb"},
      {"Crucial CT2000T705SSD3", "Crucial CT2000T705SSD3", "crucial-ct2000t705ssd3"},
      {"WD PC SN740 NVMe M.2 2230 PCIe Gen4 x4 1TB", "WD PC SN740 1TB", "wd-pc-sn740-1tb"},
      {"SATA SSD", "SATA SSD", "sata-ssd"},
      {"SSD 128GB", "SSD 128GB", "ssd-128gb"},
  };
  for (const NameCase& c : cases) {
    auto cleaned = laufwerk(tables(), c.raw);
    ASSERT_TRUE(cleaned.has_value()) << c.raw;
    EXPECT_EQ(cleaned->name, c.name) << c.raw;
    EXPECT_EQ(cleaned->slug, c.slug) << c.raw;
  }
  // A virtual disk is rejected outright.
  EXPECT_FALSE(laufwerk(tables(), "Msft Virtual Disk").has_value());
}

TEST(MakeSlug, LowerCasesAndJoinsEverythingElseWithOneHyphen) {
  // Letters are lower-cased, and every run of other characters becomes one hyphen: blanks,
  // hyphens, underscores and bytes outside ASCII alike. Hyphens at the ends are dropped, so input
  // without ASCII letters or digits gives an empty slug.
  const std::pair<const char*, const char*> cases[] = {{"  Intel  --  Core i7 ", "intel-core-i7"},
                                                       {"---", ""},
                                                       {"\xc3\xa4\xc3\xb6\xc3\xbc", ""},
                                                       {"Caf\xc3\xa9teria 2", "caf-teria-2"},
                                                       {"RTX_4090", "rtx-4090"},
                                                       {"", ""}};
  for (const auto& [text, slug] : cases) EXPECT_EQ(make_slug(text), slug) << text;
}

TEST(ApplyAusfuehrung, ListedMemorySizeJoinsNameAndSlug) {
  // 12270 MB is a size listed for this name and adds 12GB to both name and slug; an unlisted 10240
  // MB or an unknown size leaves both as given.
  auto [name, slug] = apply_ausfuehrung(tables(), "NVIDIA GeForce RTX 3080", "nvidia-geforce-rtx-3080", 12270);
  EXPECT_EQ(name, "NVIDIA GeForce RTX 3080 12GB");
  EXPECT_EQ(slug, "nvidia-geforce-rtx-3080-12gb");
  auto unlisted = apply_ausfuehrung(tables(), "NVIDIA GeForce RTX 3080", "nvidia-geforce-rtx-3080", 10240);
  EXPECT_EQ(unlisted.first, "NVIDIA GeForce RTX 3080");
  EXPECT_EQ(unlisted.second, "nvidia-geforce-rtx-3080");
  auto unknown_memory = apply_ausfuehrung(tables(), "NVIDIA GeForce RTX 3080", "nvidia-geforce-rtx-3080", std::nullopt);
  EXPECT_EQ(unknown_memory.second, "nvidia-geforce-rtx-3080");
  // The slug stands in for a missing name.
  auto nameless = apply_ausfuehrung(tables(), std::nullopt, "amd-radeon-rx-560", 2048);
  // 2048 MB adds 2GB, after a blank in the name and a hyphen in the slug.
  EXPECT_EQ(nameless.first, "amd-radeon-rx-560 2GB");
  EXPECT_EQ(nameless.second, "amd-radeon-rx-560-2gb");
}

struct FamilyCase {
  const char* family;
  std::optional<std::uint16_t> device;
  std::optional<std::uint8_t> revision;
  std::optional<const char*> model;
};

TEST(ResolveGpuFamily, OnlyAgreeingRowsNameAModel) {
  // The device id, and the revision when probed, pick the rows; a name is only given when they
  // lead to one model. Revision 0x80, an id whose rows disagree, or no id at all give nothing. A
  // resolved result's slug is make_slug of its name and is not a family.
  const FamilyCase cases[] = {
      {"amd-radeon-r9-200-series", 0x67b0, std::nullopt, "AMD Radeon R9 290X"},
      {"amd-radeon-r9-200-series", 0x67b0, 0x00, "AMD Radeon R9 290X"},
      {"amd-radeon-r9-200-series", 0x67b0, 0x80, std::nullopt},
      {"amd-radeon-r9-200-series", 0x6938, std::nullopt, std::nullopt},
      {"amd-radeon-r9-380-series", 0x6938, 0xf1, "AMD Radeon R9 380X"},
      {"amd-radeon-r9-200-series", 0x6930, std::nullopt, "AMD Radeon R9 380"},
      {"amd-radeon-anything-series", 0x6930, 0x12, "AMD Radeon R9 380"},
      {"amd-radeon-r9-200-series", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const FamilyCase& c : cases) {
    FamilyProbe probe;
    probe.device_id = c.device;
    probe.revision = c.revision;
    auto resolved = resolve_gpu_family(tables().familien, c.family, probe);
    ASSERT_EQ(resolved.has_value(), c.model.has_value()) << c.family;
    if (resolved) {
      EXPECT_EQ(resolved->name, *c.model);
      EXPECT_EQ(resolved->slug, make_slug(*c.model));
      EXPECT_FALSE(resolved->is_family);
    }
  }
}

TEST(ResolveGpuFamily, MemoryBoundsAndComputeUnitsNarrowTheRows) {
  // Small allows at most 4096 MB, while Large needs at least 4097 MB and 40 compute units; a value
  // the probe lacks excludes no row.
  FamilienZeile small{"0x1234", std::nullopt, std::nullopt, std::nullopt, 4096, std::nullopt, "Small"};
  FamilienZeile large{"0x1234", std::nullopt, std::nullopt, 4097, std::nullopt, 40, "Large"};
  const std::vector<FamilienZeile> rows{small, large};
  FamilyProbe probe;
  probe.device_id = 0x1234;
  EXPECT_FALSE(resolve_gpu_family(rows, "x-series", probe).has_value());  // both fit and disagree
  probe.vram_mb = 8192;
  EXPECT_EQ(resolve_gpu_family(rows, "x-series", probe)->name, "Large");
  // 36 compute units rule out Large, and 8192 MB already ruled out Small.
  probe.compute_units = 36;
  EXPECT_FALSE(resolve_gpu_family(rows, "x-series", probe).has_value());
  probe.vram_mb = 4096;
  probe.compute_units.reset();
  EXPECT_EQ(resolve_gpu_family(rows, "x-series", probe)->name, "Small");
}

TEST(ParseHex, AcceptsPrefixesPlusAndBlanksWithinRange) {
  // Blanks around the text, one leading plus, repeated 0x prefixes and leading zeros are accepted.
  // Empty text, a prefix or sign alone, a sign after the prefix, non-hex digits and values above
  // 0xFFFF are refused.
  const std::pair<const char*, std::optional<std::uint16_t>> u16_cases[] = {
      {"0x67b0", 0x67b0},   {"67B0", 0x67b0},       {"  0x0067b0 ", 0x67b0},   {"+67b0", 0x67b0},
      {"0x0x0X1", 1},       {"", std::nullopt},     {"0x", std::nullopt},      {"+", std::nullopt},
      {"-1", std::nullopt}, {"0x-1", std::nullopt}, {"0x10000", std::nullopt}, {"0xg1", std::nullopt},
      {"FFFF", 0xFFFF}};
  for (const auto& [text, value] : u16_cases) EXPECT_EQ(parse_hex_u16(text), value) << text;
  // The 8-bit reader follows the same rules with 0xff as its largest value.
  EXPECT_EQ(parse_hex_u8("0xff"), std::optional<std::uint8_t>(0xff));
  EXPECT_EQ(parse_hex_u8("0x100"), std::nullopt);
}

}  // namespace
}  // namespace quorvalen
