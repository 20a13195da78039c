/*
 * Runs the telemetry source diagnosis against fixture directories and stub vendor libraries and
 * checks the lines it returns. Each test builds VendorSources that point the NVML library path and
 * the amdgpu drm and modules directories at test data. It then opens the vendor libraries, asks
 * for the diagnosis, closes the libraries and drains the shared diagnostics collector. The cases
 * cover a machine with no source, a driver without cards, NVML stubs that give full, partial or no
 * values, and amdgpu cards with their reading chains. The processor line comes after the vendor
 * lines.
 */
#include "telemetry/sensor_diagnosis.h"

#include <gtest/gtest.h>

#include "diagnostics/diagnostics.h"

namespace quorvalen {
namespace {

// Root of the amdgpu fixture tree. Each test picks a drm subdirectory and a modules subdirectory
// below it.
const std::string AMD = std::string(QUORVALEN_TEST_DATA_DIR) + "/amd";
// Expected last line when no processor temperature sensor is passed.
const std::string CPU_LINE =
    "CPU-Temperatur und -Leistungsaufnahme: keine Quelle, und es gibt auch keine ohne Kerneltreiber "
    "(ENTSCHEIDUNGEN.md, 2026-09-13).";

// nvml is used as a library path. The contents of the drm and modules subdirectories decide
// whether the driver counts as loaded and which cards it lists.
VendorSources sources(const char* nvml, const std::string& drm, const std::string& modules) {
  VendorSources s;
  s.nvml_library = nvml;
  s.amd = {AMD + "/" + drm, AMD + "/" + modules};
  return s;
}

std::vector<std::string> diagnose(const VendorSources& s, bool amd_card,
                                  std::optional<CpuTemperatureSensor> cpu = std::nullopt) {
  // The diagnosis works on the handles opened here, so closing them has to come after it.
  GpuVendorLibs libs = open_gpu_vendor_libs(s);
  auto lines = print_telemetry_diagnosis(libs, amd_card, cpu, s);
  close_gpu_vendor_libs(libs);
  (void)DIAGNOSTICS.take();
  return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SensorDiagnosis, MachineWithoutVendorSourcesGivesThreeLines) {
  // Neither source exists and no card of the vendor was detected. Each source line therefore ends
  // with 'kein Fehler', and the third line is the processor line.
  auto lines = diagnose(sources("/nonexistent/libnvidia-ml.so.1", "drm", "no_modules"), false);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "/nonexistent/libnvidia-ml.so.1 nicht gefunden — keine NVIDIA-Karte oder kein NVIDIA-Treiber. "
                "Das ist kein Fehler.",
                "amdgpu nicht gefunden — keine AMD-Karte oder kein AMD-Treiber. Das ist kein Fehler.", CPU_LINE}));
}

TEST(SensorDiagnosis, MissingDriverWithAnAmdCardIsOneErrorLine) {
  // Same machine, but with a detected card of that vendor. The second line turns into an error,
  // and the count stays at three.
  auto lines = diagnose(sources("/nonexistent/libnvidia-ml.so.1", "drm", "no_modules"), true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("FEHLER: eine AMD-Karte ist eingebaut", 0), 0u);
}

TEST(SensorDiagnosis, DriverWithoutCardsListsWhatTheKernelHas) {
  // The module fixture counts the driver as loaded, but the drm fixture holds only a card of
  // another vendor. The diagnosis therefore adds a count line and one line per card the kernel
  // lists.
  auto lines = diagnose(sources("/nonexistent/libnvidia-ml.so.1", "drm_no_amd", "modules"), false);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1],
            "amdgpu ist geladen, liefert aber keine Karte — und in der Geraeteliste steht auch keine "
            "AMD-Karte. Das ist kein Fehler.");
  EXPECT_EQ(lines[2],
            "  Kartenliste durchsehen ist gescheitert — 1 DRM-Karten, davon 0 von AMD (Herstellerkennung "
            "oder Name), davon 0 am Treiber amdgpu");
  // Each card line gives the DRM name, the PCI vendor id, the PCI address and the bound driver.
  EXPECT_EQ(lines[4], "    [card0] vendor 0x10de PCI 0000:01:00.0 Treiber nvidia");
  EXPECT_EQ(lines[5], CPU_LINE);  // no explanation for a card that is not there

  // With a detected card, an explanation line takes the place just before the processor line.
  auto with_card = diagnose(sources("/nonexistent/libnvidia-ml.so.1", "drm_no_amd", "modules"), true);
  EXPECT_EQ(with_card[5].rfind("  Wenn die Liste oben die Karte nicht", 0), 0u);
}

TEST(SensorDiagnosis, NvidiaDevicesWithThresholdsReadingsAndMissingValues) {
  // The full stub reports two devices. The second has no name and lacks clock and threshold
  // values.
  auto lines = diagnose(sources(FAKE_NVML_FULL_PATH, "drm", "no_modules"), false);
  const std::string library = FAKE_NVML_FULL_PATH;
  EXPECT_EQ(lines[0], library + " geladen, 2 Karte(n):");
  EXPECT_EQ(lines[1], "  NVIDIA GeForce RTX 4070, drosselt ab 83 Grad");
  EXPECT_EQ(lines[2],
            "    NVIDIA, Quelle nvml: Takt 2505 MHz, Temperatur 66 Grad, Leistung 123 W, Grenze 200 W, "
            "Drosselgrund power_limit");
  // An unnamed device leaves the text before the comma empty.
  EXPECT_EQ(lines[3], "  , keine Drosselschwelle gemeldet");  // the unnamed device
  EXPECT_EQ(lines[4],
            "    NVIDIA, Quelle nvml: Takt -, Temperatur 71 Grad, Leistung 80 W, Grenze 150 W, Drosselgrund -");
  // Each missing value is shown as key=code, joined by semicolons, in the order the values are
  // read.
  EXPECT_EQ(lines[5],
            "    Was fehlt, fehlt mit Grund (NVML-Rueckgabewert je Wert, \"fehlt\" = Einstiegspunkt nicht in "
            "dieser Bibliothek): clock=3;temp_threshold=3");
  // The same key list appears again as the no_value code a measured run carries.
  EXPECT_EQ(lines[6],
            "    Im Lauf steht dafuer gpu.no_value:nvidia:clock=3;temp_threshold=3 — auf Kepler und Maxwell "
            "ist das der Normalfall und kein Mangel.");
}

TEST(SensorDiagnosis, NvidiaCardWithoutAnyValue) {
  // A device that answers no value at all gets an error line with a no_source code instead of a
  // no_value code.
  auto lines = diagnose(sources(FAKE_NVML_SILENT_PATH, "drm", "no_modules"), false);
  EXPECT_EQ(lines[1], "  Quadro K2000, drosselt ab 95 Grad");
  EXPECT_EQ(lines[4],
            "    FEHLER: diese Karte liefert keinen einzigen Wert. Im Lauf steht dafuer "
            "gpu.no_source:nvidia:clock=3;temp=3;power=3.");
}

TEST(SensorDiagnosis, LibraryThatGivesNoCard) {
  // The library loads but yields no device.
  auto lines = diagnose(sources(FAKE_NVML_INIT_FAILS_PATH, "drm", "no_modules"), false);
  EXPECT_EQ(lines[0], std::string(FAKE_NVML_INIT_FAILS_PATH) +
                          " ist da, liefert aber keine Karte. Entweder ist keine NVIDIA-Karte eingebaut, oder "
                          "nvmlInit_v2 ist gescheitert.");
}

TEST(SensorDiagnosis, AmdCardsWithTheirChainsAndRawReadings) {
  // A processor sensor is passed, so the last line names it instead of CPU_LINE.
  auto lines = diagnose(sources("/nonexistent/libnvidia-ml.so.1", "drm", "modules"), true,
                        CpuTemperatureSensor{"/x", "k10temp Tdie"});
  EXPECT_EQ(lines[1], "amdgpu geladen, 3 Karte(n):");
  EXPECT_EQ(lines[2], "  AMD Radeon RX 7800 XT (Adapter 0, PCI 03:00.0)");
  EXPECT_TRUE(contains(lines, "      hwmon des Treibers, freq1_input/temp1_input/power1_average:"));
  EXPECT_TRUE(contains(lines,
                       "            roh: freq1_input 2100000000 Hz, temp1_input 65000, temp2_input 80000 "
                       "m-Grad, power1_average 180000000, power1_input -, power1_cap 250000000 uW, "
                       "Auslastung 37 %."));
  // Once an earlier chain has given values, later chains are not queried.
  EXPECT_TRUE(contains(lines, "      DPM-Stufen, pp_dpm_sclk: nicht gefragt — eine fruehere Kette hatte Werte."));
  EXPECT_TRUE(contains(lines,
                       "      AMD: der Lauf nimmt die Kette amdgpu:avg:edge an Adapter 0 — Takt 2100 MHz, "
                       "Temperatur 65 Grad, Leistung 180 W"));
  // Chain entries are numbered, and a file the driver does not provide is reported as missing.
  EXPECT_TRUE(contains(lines, "        [1] Datei fehlt in dieser Treiberfassung"));
  EXPECT_TRUE(contains(lines, "            roh: pp_dpm_sclk \"1: 1800Mhz *\", Auslastung - %."));
  // A card where no chain gives values gets an error line. It ends with a no_source code that
  // holds each chain's result.
  EXPECT_TRUE(contains(lines,
                       "      FEHLER: fuer AMD Radeon (PCI 0000:0a:00.0) liefert keine der zwei Ketten Werte. "
                       "Jede Kette ist an jedem Adaptereintrag gefragt worden; die Rueckgabewerte stehen "
                       "darueber. Im Lauf steht dafuer gpu.no_source:amd:hwmon=leer;dpm=fehlt"));
  EXPECT_EQ(lines.back(), "CPU-Temperatur: hwmon k10temp Tdie. CPU-Leistungsaufnahme: keine Quelle.");
}

}  // namespace
}  // namespace quorvalen
