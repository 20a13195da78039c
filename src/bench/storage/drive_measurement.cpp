/*
 * Measures one drive. Candidate folders are the drive root and, for a system drive, the private
 * temp folder when it lies on the same device. The test file goes into the first candidate that
 * passes a write probe, a size choice and a free-space check, and files that are compressed or
 * encrypted are refused. The drive is then warmed in with parallel unbuffered reads before the
 * kernel pass runs and the file is released. The return value is the total number of megabytes
 * written, including the 16 MB probe.
 */
#include "bench/storage/drive_measurement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

#include "bench/progress.h"
#include "bench/stop_flag.h"
#include "bench/storage/drive_kernel_pass.h"
#include "bench/storage/free_space.h"
#include "bench/storage/io_workers.h"
#include "bench/storage/test_file.h"
#include "bench/storage/test_folders.h"
#include "plattform/folders.h"
#include "plattform/thread.h"
#include "util/elapsed.h"
#include "util/text_format.h"

namespace quorvalen {
namespace {

constexpr std::uint64_t PROBE_BYTES = 16 * MIB;
// The chosen file size must be writable within 8 s at the probe's speed.
constexpr double SIZE_TIME_LIMIT_S = 8.0;
// Each threshold is twice its file size: 2 GiB for 1 GiB, 512 MiB for 256 MiB and 128 MiB for 64
// MiB.
constexpr std::uint64_t FREE_FOR_1G = 2147483648;
constexpr std::uint64_t FREE_FOR_256M = 536870912;
constexpr std::uint64_t FREE_FOR_64M = 134217728;
constexpr int WARM_IN_READERS = 8;
// Each round's shared window begins 62.5 ms after the round is set up and lasts 187.5 ms.
constexpr auto WARM_IN_LEAD = std::chrono::microseconds(62500);
constexpr auto WARM_IN_WINDOW = std::chrono::microseconds(187500);

// Together with the process id, gives each attempt its own folder name.
std::atomic<std::uint32_t> TEST_FOLDER_COUNTER{0};

// Strips trailing slashes but keeps a lone "/": "/mnt/data//" becomes "/mnt/data".
std::string root_text(const std::string& root) {
  std::string text = root;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Writes the probe, a file without a name, through the cache and times it up to the end of
// its flush.
Ergebnis<double> time_write_probe(const std::string& folder) {
  const std::string buffer(MIB, '\x5A');
  auto start = IoClock::now();
  QV_WERT(FileHandle handle, create_nameless_file(folder, "quorvalen_probe_" + std::to_string(getpid()) + ".bin"));
  const int fd = handle.fd();
  int error = 0;
  // Sixteen 1 MiB writes make up PROBE_BYTES; short writes are continued at the right offset, and
  // a zero-byte write counts as EIO.
  for (int i = 0; i < 16 && error == 0; ++i) {
    for (std::uint64_t done = 0; done < MIB;) {
      TransferResult written =
          write_at(fd, buffer.data() + done, MIB - done, static_cast<std::uint64_t>(i) * MIB + done);
      if (!written.ok() || written.bytes == 0) {
        error = written.ok() ? EIO : written.error;
        break;
      }
      done += static_cast<std::uint64_t>(written.bytes);
    }
  }
  // Syncing before the clock stops means the measured time includes the flush.
  if (error == 0 && fsync(fd) != 0) error = errno;
  handle.close();
  double elapsed = seconds_since(start);
  if (error != 0) return fehler(system_error_text(error));
  // Elapsed time must be positive because the caller divides by it.
  if (!(elapsed > 0)) return fehler("die Schreibprobe dauerte keine messbare Zeit");
  return elapsed;
}

// Reads the file with eight unbuffered readers until two windows in a row agree within 5 %.
void warm_in(const TestFile& file, const std::string& title, const DriveLine& line) {
  std::vector<FileHandle> handles;
  for (int i = 0; i < WARM_IN_READERS; ++i) {
    auto handle = open_file(file.open_path(), FileAccess::UnbufferedRead);
    // If any of the eight handles cannot be opened, warm-in is skipped without a message.
    if (!handle.ok()) return;
    handles.push_back(std::move(handle).wert());
  }
  const std::uint64_t blocks = std::max<std::uint64_t>(file.size / MIB, 1);
  std::atomic<std::uint64_t> counter{0};
  const auto t0 = IoClock::now();
  double previous = 0;
  for (;;) {
    // The count is truncated to whole seconds, so a new round starts until at least 4 s have
    // passed.
    if (std::chrono::duration_cast<std::chrono::seconds>(IoClock::now() - t0).count() > 3) break;
    const auto window_start = IoClock::now() + WARM_IN_LEAD;
    std::vector<ReaderResult> results(WARM_IN_READERS);
    std::vector<std::thread> readers;
    for (int i = 0; i < WARM_IN_READERS; ++i) {
      ReaderJob job;
      job.block_length = MIB;
      job.buckets = 1;
      job.index = static_cast<std::uint64_t>(i);
      job.bucket_width_s = std::chrono::duration<double>(WARM_IN_WINDOW).count();
      job.source = BlockSource{&counter, blocks};
      job.fd = handles[static_cast<std::size_t>(i)].fd();
      job.base = window_start;
      job.deadline = window_start + WARM_IN_WINDOW;
      readers.push_back(start_thread(
          "ssd-einlauf", [job, &results, i] { results[static_cast<std::size_t>(i)] = run_block_reader(job); }));
    }
    for (std::thread& reader : readers) reader.join();
    double sum = 0;
    for (const ReaderResult& r : results) sum += r.buckets.empty() ? 0.0 : r.buckets[0];
    double rate = sum / std::chrono::duration<double>(WARM_IN_WINDOW).count();
    if (!(rate > 0)) break;
    // With a previous rate of 2000 and a new one of 2080, the difference of 80 is within 100, so
    // the loop ends.
    if (previous > 0 && std::fabs(rate - previous) <= 0.05 * previous) break;
    previous = rate;
  }
  double elapsed = seconds_since(t0);
  // Warm-in is mentioned only when it took at least 0.9 s.
  if (elapsed >= 0.9) line(title + ": " + fixed_decimals(elapsed, 1) + " s eingelaufen, bis die Leserate stand");
}

// Tries the candidates in order. Each failure prints its reason and moves on to the next, and the
// probe's 16 MB are counted only once a size has been chosen.
std::optional<TestFile> place_test_file(const std::vector<std::string>& candidates, const std::string& title,
                                        std::uint64_t& written_mb, const DriveLine& line) {
  for (std::size_t p = 0; p < candidates.size(); ++p) {
    const std::string& candidate = candidates[p];
    std::optional<std::uint64_t> free_bytes = volume_free_space(candidate);
    std::uint32_t m = TEST_FOLDER_COUNTER.fetch_add(1);
    std::string folder = candidate;
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "quorvalen_ssd_" + std::to_string(getpid()) + "_" + std::to_string(m);
    std::string reason;
    if (int error = make_test_folder(folder); error != 0) {
      reason = "auf dieses Laufwerk laesst sich nicht schreiben (" + system_error_text(error) + ")";
    } else if (auto probe = time_write_probe(folder); !probe.ok()) {
      remove_test_folder(folder);
      reason = "auf dieses Laufwerk laesst sich nicht schreiben (" + probe.fehler() + ")";
    } else {
      // A probe of 0.5 s gives 16,777,216 / 0.5 ≈ 33.6 MB/s.
      double speed = static_cast<double>(PROBE_BYTES) / probe.wert();
      auto choice = choose_test_file_size(free_bytes, speed);
      if (auto* refusal = std::get_if<std::string>(&choice)) {
        remove_test_folder(folder);
        reason = *refusal;
      } else {
        std::uint64_t size = std::get<std::uint64_t>(choice);
        if (p > 0)
          line(title + ": in der Wurzel des Laufwerks ging es nicht, gemessen wird im temporaeren Verzeichnis");
        if (size == TEST_FILE_1G) {
          line(title + ": Testdatei von 1024 MB anlegen");
        } else {
          line(title + ": " + fixed_decimals(speed / 1e6, 0) + " MB/s in der Schreibprobe - Testdatei " +
               std::to_string(size / MIB) + " MB statt 1024 MB, die Groesse steht am Messwert");
        }
        written_mb += PROBE_BYTES / MIB;
        std::optional<std::uint64_t> free_here = volume_free_space(folder);
        // The folder's volume must still hold twice the chosen size after the probe.
        if (free_here && *free_here < 2 * size) {
          remove_test_folder(folder);
          reason = "zu wenig Platz: " + fixed_decimals(static_cast<double>(*free_here) / 1e9, 1) +
                   " GB frei, gebraucht werden " + fixed_decimals(static_cast<double>(2 * size) / 1e9, 1) +
                   " GB (das Doppelte der Testdatei)";
        } else if (auto created = create_test_file(folder, size); created.ok()) {
          return std::move(created).wert();
        } else {
          remove_test_folder(folder);
          // A stop during creation ends the search without a message and without trying further
          // candidates.
          if (STOP_REQUESTED.load()) return std::nullopt;  // stopped, not refused
          reason = created.fehler();
        }
      }
    }
    line(title + ": keine Messung - " + reason);
  }
  return std::nullopt;
}

std::string private_temp_folder() {
  auto root = private_temp_root();
  // Empty when there is no private temp root; callers treat an empty string as no folder.
  return root.ok() ? root.wert().string() : std::string();
}

}  // namespace

DriveTexts drive_texts(const Storage* drive, std::uint64_t number, std::uint64_t count) {
  DriveTexts texts;
  if (drive) {
    std::string root = root_text(drive->root_path.value_or(""));
    // The title is numbered only for two or more drives, for example "Laufwerk 2/3 (...)". The
    // event label is trimmed, so an empty root with no model gives "".
    texts.label = root + " " + drive->model.value_or("ohne Modellangabe");
    std::string event = root + " " + drive->model.value_or("");
    auto first = event.find_first_not_of(" \t");
    auto last = event.find_last_not_of(" \t");
    texts.event_label = first == std::string::npos ? "" : event.substr(first, last - first + 1);
  } else {
    texts.label = "Verzeichnis der Testdatei";
  }
  texts.title = count < 2
                    ? "Laufwerk (" + texts.label + ")"
                    : "Laufwerk " + std::to_string(number) + "/" + std::to_string(count) + " (" + texts.label + ")";
  return texts;
}

std::vector<std::string> candidate_test_folders(const Storage& drive, const std::string& temp_folder) {
  std::vector<std::string> candidates;
  if (!drive.root_path) return candidates;
  candidates.push_back(*drive.root_path);
  struct stat root_info, temp_info;
  // The temp folder is added only for a system drive whose root and temp folder report the same
  // st_dev.
  if (drive.is_system && !temp_folder.empty() && stat(drive.root_path->c_str(), &root_info) == 0 &&
      stat(temp_folder.c_str(), &temp_info) == 0 && root_info.st_dev == temp_info.st_dev) {
    candidates.push_back(temp_folder);
  }
  return candidates;
}

std::variant<std::uint64_t, std::string> choose_test_file_size(std::optional<std::uint64_t> free_bytes, double speed) {
  // Without a free-space answer nothing larger than the smallest file is written.
  if (!free_bytes) return TEST_FILE_64M;
  const std::uint64_t f = *free_bytes;
  auto seconds_for = [speed](std::uint64_t size) { return static_cast<double>(size) / speed; };
  if (f >= FREE_FOR_1G && seconds_for(TEST_FILE_1G) <= SIZE_TIME_LIMIT_S) return TEST_FILE_1G;
  if (f >= FREE_FOR_256M) return seconds_for(TEST_FILE_256M) <= SIZE_TIME_LIMIT_S ? TEST_FILE_256M : TEST_FILE_64M;
  if (f >= FREE_FOR_64M) return TEST_FILE_64M;
  return "zu wenig Platz: " + fixed_decimals(static_cast<double>(f) / 1e9, 1) + " GB frei, gebraucht werden " +
         fixed_decimals(static_cast<double>(FREE_FOR_64M) / 1e6, 0) + " MB (das Doppelte der kleinsten Testdatei)";
}

std::uint64_t measure_drive(Run& run, DriveEntry entry, std::uint64_t number, std::uint64_t count,
                            const Geruest& geruest, const DriveLine& line) {
  const std::string temp_folder = private_temp_folder();
  Storage* drive = entry ? &run.hardware.storage[*entry] : nullptr;
  std::vector<std::string> candidates;
  if (drive) {
    candidates = candidate_test_folders(*drive, temp_folder);
    // A drive without a root path gives no candidates and is not measured.
    if (candidates.empty()) return 0;
  } else if (!temp_folder.empty()) {
    candidates.push_back(temp_folder);
  }
  const DriveTexts texts = drive_texts(drive, number, count);
  emit_progress(SectionStarted{3, number, count, 5, texts.event_label});
  emit_progress(StepStarted{3, "testdatei"});

  std::uint64_t written_mb = 0;
  std::optional<TestFile> file = place_test_file(candidates, texts.title, written_mb, line);
  if (!file) return written_mb;
  // A non-empty refusal text means the file is compressed or encrypted; the file is released and
  // no kernel runs.
  if (std::string refusal = compression_or_encryption(*file); !refusal.empty()) {
    line(texts.title + ": keine Messung - die Testdatei ist " + refusal +
         ". Dann misst der Kern das Dateisystem und nicht das Laufwerk. Zu pruefen: 'Inhalte komprimieren, um "
         "Speicherplatz zu sparen' in den Eigenschaften des Ordners.");
    release_test_file(*file);
    return written_mb;
  }
  // Marked as tested only once the file has been placed and accepted.
  if (drive) drive->tested = true;
  warm_in(*file, texts.title, line);
  // Empty for the system drive and when there is no drive; other drives get "_d" plus their entry
  // index, so their result names stay apart.
  std::string suffix = (drive && !drive->is_system) ? "_d" + std::to_string(*entry) : "";
  if (drive) drive->suffix = suffix;
  written_mb += run_drive_kernel_pass(run, entry, texts.title, suffix, *file, geruest, line);
  release_test_file(*file);
  return written_mb;
}

}  // namespace quorvalen
