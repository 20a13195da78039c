/*
 * Checks the storage benchmark's rules: which drives of a run are tested and in what order, the
 * title and event label of a drive, the test file size chosen from free space and probe speed, the
 * texts explaining queue-depth results, the PCIe link check, and the cause given for unstable
 * results. Each test builds Storage, QueueStats or CoreResult values by hand and calls one rule.
 * The test then compares the returned index list or text, or the lines a callback collected.
 */
#include <gtest/gtest.h>

#include "bench/storage/drive_kernel_pass.h"
#include "bench/storage/drive_measurement.h"
#include "bench/storage/storage_part.h"
#include "bench/storage/test_file.h"

namespace quorvalen {
namespace {

// Sets only the fields the drive rules read. A null root or model leaves that field at its
// default, which is how the list below makes a drive without a volume and drives without model
// text.
Storage drive(const char* root, const char* bus, bool system, bool removable, std::optional<std::uint32_t> disk,
              const char* model = "Modell") {
  Storage s;
  if (root) s.root_path = root;
  s.bus = bus;
  s.is_system = system;
  s.removable = removable;
  s.device_number = disk;
  if (model) s.model = model;
  return s;
}

TEST(DriveSelection, SystemFirstFixedBeforeRemovableOneVolumePerDisk) {
  quorvalen::Run run;
  run.hardware.storage = {
      drive("/media/stick", "usb", false, true, 3),                    // 0
      drive("/daten", "nvme", false, false, 1),                        // 1
      drive("/", "nvme", true, false, 0),                              // 2
      drive("/home", "nvme", false, false, 0),                         // 3: same disk as the system drive
      drive("/vm", "virtual", false, false, 4),                        // 4: never
      drive("/alt", "unknown", false, false, 5, nullptr),              // 5: only with all drives
      drive("/alt2", "unknown", false, false, std::nullopt, nullptr),  // 6: never
      drive(nullptr, "sata", false, false, 6),                         // 7: no volume
  };
  // Without all drives, only the system drive (index 2) is chosen.
  EXPECT_EQ(select_test_drives(run, false), (std::vector<std::size_t>{2}));
  // The system drive comes first, then the fixed drives 1 and 5, and the removable stick 0 comes
  // last even though it is first in the list. Index 3 drops out because disk 0 already has its
  // volume.
  EXPECT_EQ(select_test_drives(run, true), (std::vector<std::size_t>{2, 1, 5, 0}));
  run.hardware.storage.clear();
  // An empty storage list gives an empty selection rather than a failure.
  EXPECT_TRUE(select_test_drives(run, true).empty());
}

TEST(DriveTexts, LabelTitleAndEventLabel) {
  Storage system = drive("/", "nvme", true, false, 0, "Samsung SSD 980");
  Storage nameless = drive("/daten/", "sata", false, false, 1, nullptr);
  // With one drive of one, the title has no count. With drive 2 of 3, it gets "2/3".
  EXPECT_EQ(drive_texts(&system, 1, 1).title, "Laufwerk (/ Samsung SSD 980)");
  EXPECT_EQ(drive_texts(&nameless, 2, 3).title, "Laufwerk 2/3 (/daten ohne Modellangabe)");
  // The trailing slash of "/daten/" is dropped in both the title and the event label.
  EXPECT_EQ(drive_texts(&nameless, 2, 3).event_label, "/daten");
  // A null drive stands for the test file's folder and has an empty event label.
  EXPECT_EQ(drive_texts(nullptr, 1, 1).title, "Laufwerk (Verzeichnis der Testdatei)");
  EXPECT_EQ(drive_texts(nullptr, 1, 1).event_label, "");
}

// An empty free_bytes means the free space is unknown. expected holds either a size constant or
// the refusal text.
struct SizeCase {
  std::optional<std::uint64_t> free_bytes;
  double probe_s;  // seconds the 16 MiB probe took
  std::variant<std::uint64_t, std::string> expected;
};

TEST(TestFileSize, FollowsFreeSpaceAndProbeSpeed) {
  const std::uint64_t GiB = 1073741824;
  const SizeCase cases[] = {
      {3 * GiB, 0.1, TEST_FILE_1G},
      {3 * GiB, 2.0, TEST_FILE_64M},
      {3 * GiB, 0.5, TEST_FILE_256M},  // 1 GiB would take 32 s, 256 MiB 8 s
      {GiB, 0.1, TEST_FILE_256M},
      {300 * 1048576ull, 0.1, TEST_FILE_64M},
      {std::nullopt, 0.1, TEST_FILE_64M},
      {100 * 1048576ull, 0.1,
       std::string("zu wenig Platz: 0.1 GB frei, gebraucht werden 134 MB (das Doppelte der kleinsten Testdatei)")},
  };
  for (const SizeCase& c : cases) {
    // The probe rate is 16 MiB divided by the probe time; a 0.5 s probe gives 32 MiB/s, for
    // example. The cases show that 1 GiB needs both a fast probe and 3 GiB free, while 1 GiB free
    // gives 256 MiB and unknown free space gives 64 MiB. With 100 MiB free the size is refused:
    // twice 64 MiB is 134,217,728 bytes, printed as 134 MB, against 0.1 GB free.
    EXPECT_EQ(choose_test_file_size(c.free_bytes, 16777216.0 / c.probe_s), c.expected)
        << (c.free_bytes ? *c.free_bytes : 0) << " bytes free, probe " << c.probe_s << " s";
  }
}

// The arguments are depth, submitted, completed in the call, mean outstanding, and the mean
// io_uring_submit time in microseconds, as the expected texts show.
QueueStats stats(std::uint64_t depth, std::uint64_t submitted, std::uint64_t in_call, double outstanding, double us) {
  return QueueStats{depth, submitted, in_call, outstanding, us};
}

TEST(QueueTexts, CauseFollowsShareThenDepth) {
  // Only 10 of 100 finished in the call and 20 of 32 were outstanding, so the cause is the short
  // queue. The submit time of 12.4 is rounded to 12 here.
  EXPECT_EQ(queue_cause_text(stats(32, 100, 10, 20, 12.4)),
            "im Mittel standen nur 20.0 von 32 Auftraegen an, io_uring_submit kehrte nach 12 Mikrosekunden zurueck");
  // 2 of 4 finished inside the call (50 %). This text wins even though only 3 of 32 were
  // outstanding, which would also fit the short-queue text.
  EXPECT_EQ(queue_cause_text(stats(32, 4, 2, 3, 1)),
            "Linux erledigte 50 % der Auftraege schon im Aufruf - die Tiefe stand nur in der Warteschlange");
  // None finished in the call and 30 of 32 were outstanding, so the requests reached the system
  // but were served one after another.
  EXPECT_EQ(queue_cause_text(stats(32, 100, 0, 30, 1)),
            "im Mittel standen 30.0 Auftraege beim Betriebssystem an - unter dem Client nacheinander bedient");
  // The full line keeps one decimal: 10 of 100 prints as 10.0 %, and the submit time stays at
  // 12.4.
  EXPECT_EQ(format_queue_stats(stats(32, 100, 10, 20, 12.4)),
            "100 Auftraege, im Mittel 20.0 von 32 beim Betriebssystem ausstehend, 10.0 % schon im Aufruf erledigt, "
            "io_uring_submit im Mittel 12.4 Mikrosekunden");
  // With the last argument empty, the text ends after the two rates.
  EXPECT_EQ(format_no_gain_reason(100000, 32, 90000, std::nullopt),
            "100000 Zugriffe je Sekunde bei Tiefe 32, 90000 bei Tiefe 1 - die Tiefe hat nichts gebracht");
}

TEST(DriveLink, NarrowLinkAndImpossibleReadRate) {
  std::vector<std::string> lines;
  auto line = [&](const std::string& text) { lines.push_back(text); };
  // As the expected line shows, the link runs at Gen 3 x2 while the drive can do Gen 4 x4.
  PcieLink link{3, 2, 4, 4, false};
  check_drive_link("Laufwerk (/ X)", link, 3.5e9, line);
  ASSERT_EQ(lines.size(), 2u);
  // rfind at position 0 checks only the start of the line, so each line may carry more text after
  // it.
  EXPECT_EQ(lines[0].rfind("Laufwerk (/ X): Anbindung Gen 3 x2, das Laufwerk koennte Gen 4 x4.", 0), 0u);
  // Gen 3 runs 8 GT/s with 128/130 encoding, about 0.985 GB/s per lane, so two lanes carry 1.97
  // GB/s. A measured 3.50 GB/s read therefore exceeds the link.
  EXPECT_EQ(lines[1].rfind("Laufwerk (/ X): 3.50 GB/s gelesen, aber Gen 3 x2 traegt nur 1.97 GB/s.", 0), 0u);
  lines.clear();
  // A Gen 4 x4 link matches the drive and carries about 7.9 GB/s, so nothing is reported.
  check_drive_link("T", PcieLink{4, 4, 4, 4, false}, 3.5e9, line);
  EXPECT_TRUE(lines.empty());
}

// Holds the temperature under load, the warning threshold, and the megabytes of foreign and own
// I/O. An empty value means the drive reported nothing.
struct CauseCase {
  std::optional<std::int32_t> temp_after, warn;
  std::optional<std::uint64_t> foreign, own;
  const char* expected_tail;
};

TEST(UnstableResults, CauseIsTemperatureOrWhatIsExcluded) {
  const CauseCase cases[] = {
      {70, 70, std::nullopt, std::nullopt, " - die Temperatur erklaert es: 70 Grad bei einer Warnschwelle von 70."},
      {70, 80, 5, 1000,
       " streut zu stark. Ausgeschlossen ist Temperatur (70 Grad bei Warnschwelle 80) und Fremdlast (5 MB gegen 1000 "
       "MB eigene)."},
      {70, 75, 20, 1000,
       " streut zu stark, und dieses Laufwerk gibt nichts her, womit sich die Ursache eingrenzen liesse."},
  };
  for (const CauseCase& c : cases) {
    Storage d = drive("/", "nvme", true, false, 0);
    d.temp_load_c = c.temp_after;
    d.temp_warn_c = c.warn;
    d.foreign_mb = c.foreign;
    d.io_mb = c.own;
    CoreResult flat;
    flat.core = "ssd_seq_write";
    flat.higher_is_better = true;
    flat.segments = {100, 100, 100};
    std::vector<std::string> lines;
    // The braces pass the label, the list of results and the drive.
    explain_unstable_results({"T", {&flat}, &d}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.expected_tail), std::string::npos) << lines[0];
  }
}

TEST(UnstableResults, FallingThroughputIsNamedFirst) {
  Storage d = drive("/", "nvme", true, false, 0);
  CoreResult falling;
  falling.core = "ssd_seq_write";
  falling.higher_is_better = true;
  // Throughput drops from 2000 to 900 partway through and stays low.
  falling.segments = {2000, 2000, 2000, 1500, 1200, 900, 900, 900, 900};
  CoreResult rising_latency = falling;  // lower is better: a rise counts as a fall
  rising_latency.core = "lat";
  rising_latency.higher_is_better = false;
  // For a lower-is-better result, a lasting rise from 900 to 2000 is the same kind of drop.
  rising_latency.segments = {900, 900, 900, 2000, 2000, 2000};
  for (const CoreResult* r : {&falling, &rising_latency}) {
    std::vector<std::string> lines;
    explain_unstable_results({"T", {r}, &d}, [&](const std::string& l) { lines.push_back(l); });
    // The drop line comes first, ahead of a second line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "T: bei " + r->core +
                  " faellt der Durchsatz innerhalb der Messung und bleibt unten. Fremdlast schwankt, ein Limit "
                  "faellt und bleibt.");
  }
}

}  // namespace
}  // namespace quorvalen
