/*
 * Builds the summary the window shows before a run from the run's hardware record and, when the
 * helper answered, its card list. graphics_lines ties each listed card name to a detected adapter,
 * marks each adapter measured, not measured or unknown, and appends names no adapter took as lines
 * of their own; drive_lines lists the chosen test drives, then the drives without a mount point.
 * build_hardware_summary counts cards and drives from these lines and derives the expected
 * duration from the counts. order_drives reorders the storage list in place.
 */
#include "ui/ablauf/hardware_summary.h"

#include <algorithm>

#include "bench/gpu/gpu_part.h"
#include "bench/storage/storage_part.h"

namespace quorvalen::ui {

namespace {

constexpr const char* DOT = " \u00b7 ";

// Spaces and tabs go at both ends and an all-blank string gives empty; the drive lines need this
// because joining mount and model with a space leaves a stray space when either is empty.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The mount point as the storage part names the drive: without trailing slashes, "/" kept.
std::string mount_text(const std::optional<std::string>& root) {
  std::string text = root.value_or("");
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string backend_display_name(const std::string& backend) {
  if (backend == "dx12") return "DirectX 12";
  if (backend == "vulkan") return "Vulkan";
  if (backend == "gl") return "OpenGL";
  if (backend == "metal") return "Metal";
  // An unknown backend falls to a generic phrase so the not-measured text still reads.
  return "the graphics interface";
}

std::optional<std::string> memory_text(const Memory& memory) {
  if (!memory.total_mb) return std::nullopt;
  // Gigabytes are floored: 16383 MB with 2 modules at 3200 gives "15 GB · 2 modules · 3200 MT/s";
  // one module is singular.
  std::string text = std::to_string(*memory.total_mb / 1024) + " GB";
  if (memory.modules) {
    text += DOT + std::to_string(*memory.modules) + " module" + (*memory.modules == 1 ? "" : "s");
  }
  if (memory.configured_mhz) text += DOT + std::to_string(*memory.configured_mhz) + " MT/s";
  return text;
}

std::optional<std::string> board_text(const Board& board) {
  if (!board.model) return std::nullopt;
  // Without a model nothing is shown, even when the vendor is known.
  return board.vendor ? *board.vendor + " " + *board.model : *board.model;
}

std::optional<std::string> vram_text(const std::optional<std::uint64_t>& vram_mb) {
  if (!vram_mb || *vram_mb == 0) return std::nullopt;
  // Above 1023 MB the size rounds to the nearest GB: 8192 gives 8 GB, 1536 gives (1536 + 512) /
  // 1024 = 2 GB; zero counts as unknown.
  if (*vram_mb > 1023) return std::to_string((*vram_mb + 512) / 1024) + " GB";
  return std::to_string(*vram_mb) + " MB";
}

std::vector<DeviceLine> graphics_lines(const std::vector<Gpu>& detected, const std::optional<CardList>& cards) {
  std::vector<std::optional<std::string>> matched(detected.size());
  std::vector<std::string> unmatched;
  if (cards) {
    // Matching works on a copy, so clearing a suffix leaves the detected list untouched; a match
    // index is the same position in detected.
    std::vector<Gpu> copy = clone_gpu_list(detected);
    for (const std::string& name : cards->cards) {
      if (auto j = match_gpu_to_device_list(copy, name)) {
        matched[*j] = name;
        copy[*j].suffix = "";  // a tied card is passed over by every later name
      } else {
        // A name no adapter takes is kept and listed after the detected adapters.
        unmatched.push_back(name);
      }
    }
  }
  std::vector<DeviceLine> lines;
  for (std::size_t i = 0; i < detected.size(); ++i) {
    const Gpu& gpu = detected[i];
    DeviceLine line{gpu.model.value_or(gpu.model_raw.value_or("not recognized")), vram_text(gpu.vram_mb), {}, {}};
    // An ignored adapter is not measured whatever the list says; without a list the status is
    // unknown; with one, an unmatched adapter is reported as unseen by the backend.
    if (gpu.ignored) {
      line.status = DeviceStatus::not_measured("virtual adapter");
    } else if (!cards) {
      line.status = DeviceStatus::unknown();
    } else if (matched[i]) {
      line.match_name = matched[i];
      line.status = DeviceStatus::measured();
    } else {
      line.status = DeviceStatus::not_measured(backend_display_name(cards->backend) + " does not report this card");
    }
    lines.push_back(std::move(line));
  }
  // Names no adapter took become lines without VRAM, marked measured, with the name also as the
  // match name.
  for (std::string& name : unmatched) lines.push_back({name, std::nullopt, name, DeviceStatus::measured()});
  return lines;
}

std::vector<DeviceLine> drive_lines(const Run& run, const std::vector<std::size_t>& chosen) {
  std::vector<DeviceLine> lines;
  for (std::size_t index : chosen) {
    const Storage& drive = run.hardware.storage[index];
    const std::string mount = mount_text(drive.root_path);
    // The display falls back to "model not reported" while the match text uses an empty model:
    // root "/home/" without a model gives display "/home model not reported" and match "/home".
    lines.push_back({trimmed(mount + " " + drive.model.value_or("model not reported")), bus_type_label(drive),
                     trimmed(mount + " " + drive.model.value_or("")), DeviceStatus::measured()});
  }
  // Drives without a mount point are appended after the chosen ones, marked not measured.
  for (const Storage& drive : run.hardware.storage) {
    if (drive.root_path) continue;
    lines.push_back({drive.model.value_or("model not reported"), bus_type_label(drive), std::nullopt,
                     DeviceStatus::not_measured("no mount point")});
  }
  return lines;
}

}  // namespace

void order_drives(std::vector<Storage>& drives) {
  const std::size_t n = drives.size();
  std::vector<std::optional<Storage>> places(n);
  std::vector<Storage> rest;
  for (Storage& drive : drives) {
    // A drive takes the place of its device number only when the number is below the count and the
    // place is still free; a duplicate, an out-of-range number or none sends it to the rest.
    if (drive.device_number && *drive.device_number < n && !places[*drive.device_number]) {
      places[*drive.device_number] = std::move(drive);
    } else {
      rest.push_back(std::move(drive));
    }
  }
  // The rest keeps its order, but system drives move to the front so they fill the lowest free
  // places.
  std::stable_partition(rest.begin(), rest.end(), [](const Storage& d) { return d.is_system; });
  auto next = rest.begin();
  drives.clear();
  for (std::optional<Storage>& place : places) {
    // Each drive went either to one place or to the rest, so the rest holds exactly as many drives
    // as there are empty places and next never runs past its end.
    drives.push_back(place ? std::move(*place) : std::move(*next++));
  }
}

HardwareSummary build_hardware_summary(const Run& run, const std::optional<CardList>& cards,
                                       std::uint64_t pending_runs) {
  const Hardware& hw = run.hardware;
  HardwareSummary summary;
  summary.cpu_name = hw.cpu.model.value_or(hw.cpu.model_raw.value_or("not recognized"));
  if (hw.cpu.cores && hw.cpu.threads) {
    summary.cores_text = std::to_string(*hw.cpu.cores) + " cores, " + std::to_string(*hw.cpu.threads) + " threads";
  }
  summary.memory_text = memory_text(hw.memory);
  summary.board_text = board_text(hw.board);
  summary.gpus = graphics_lines(hw.gpu, cards);
  // Every line not marked NotMeasured counts, so unknown status without a list counts too, as do
  // unmatched names.
  summary.card_count =
      static_cast<std::uint64_t>(std::count_if(summary.gpus.begin(), summary.gpus.end(), [](const DeviceLine& l) {
        return l.status.kind != DeviceStatus::Kind::NotMeasured;
      }));
  const std::vector<std::size_t> chosen = select_test_drives(run, true);
  summary.drives = drive_lines(run, chosen);
  // At least one drive is assumed even when none was chosen.
  summary.drive_count = std::max<std::uint64_t>(chosen.size(), 1);
  const std::uint64_t extra_cards = summary.card_count > 1 ? summary.card_count - 1 : 0;
  // Example: 3 counted cards and 2 drives give 240 + 56 * 2 + 32 * 1 = 384 seconds; one card and
  // one drive give the base 240.
  summary.estimate_s =
      240.0 + 56.0 * static_cast<double>(extra_cards) + 32.0 * static_cast<double>(summary.drive_count - 1);
  summary.pending_runs = pending_runs;
  return summary;
}

std::optional<std::string> bus_type_label(const Storage& drive) {
  std::vector<std::string> parts;
  if (drive.size_gb && *drive.size_gb != 0) {
    const std::uint64_t gb = *drive.size_gb;
    if (gb < 1000) {
      parts.push_back(std::to_string(gb) + " GB");
    } else {
      // Example: 1950 GB gives 19 + 1 = 20 tenths, shown "2 TB"; 1234 GB gives 12 tenths, shown
      // "1.2 TB".
      const std::uint64_t tenths = gb / 100 + (gb % 100 >= 50 ? 1 : 0);  // terabytes to one decimal
      parts.push_back(std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " TB");
    }
  }
  static const std::pair<const char*, const char*> BUSES[] = {
      {"nvme", "NVMe"},      {"sata", "SATA"}, {"ata", "ATA"},   {"usb", "USB"},
      {"sd", "SD card"},     {"sas", "SAS"},   {"scsi", "SCSI"}, {"spaces", "Storage Spaces"},
      {"virtual", "virtual"}};
  for (const auto& [bus, label] : BUSES) {
    // Bus names compare whole, so "sata" does not also match "ata", and as the names differ at
    // most one label is added.
    if (drive.bus == bus) parts.emplace_back(label);
  }
  // The removable mark is left off for the usb and sd buses.
  if (drive.removable && drive.bus != "usb" && drive.bus != "sd") parts.emplace_back("removable");
  if (parts.empty()) return std::nullopt;
  std::string label = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) label += DOT + parts[i];
  return label;
}

}  // namespace quorvalen::ui
