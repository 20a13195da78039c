#include "sysinfo/linux/block_sysfs.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <system_error>

#include "sysinfo/linux/sysfs_files.h"

namespace quorvalen {
namespace {

// Loop, RAM and zram devices hold no drive; optical drives are no fixed or removable volume.
bool is_excluded_device(const std::string& name) {
  for (const char* prefix : {"loop", "ram", "zram", "sr"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// mountinfo escapes blanks and a few other bytes as three octal digits.
std::string unescape_mount_field(const std::string& field) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  std::size_t i = 0;
  while (i < field.size()) {
    if (field[i] == '\\' && field.size() - i >= 4 && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      out.push_back(
          static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
      i += 4;
    } else {
      out.push_back(field[i]);
      ++i;
    }
  }
  return out;
}

// The whole disk below a block device: a partition's parent, or the single member of a
// device-mapper or md stack (LUKS, LVM on one disk); a disk stands for itself.
std::optional<std::string> whole_disk_of(const std::filesystem::path& root, const std::string& device) {
  std::string current = device;
  const auto class_block = under_root(root, "/sys/class/block");
  for (int depth = 0; depth < 8; ++depth) {
    std::error_code error;
    const auto path = std::filesystem::canonical(class_block / current, error);
    if (error) return std::nullopt;
    if (std::filesystem::exists(path / "partition")) {
      current = path.parent_path().filename().string();
      continue;
    }
    std::vector<std::string> members = sorted_entries(path / "slaves");
    if (members.size() == 1) {
      current = members.front();
      continue;
    }
    if (!members.empty() || is_excluded_device(current)) return std::nullopt;
    if (current.rfind("dm-", 0) == 0 || current.rfind("md", 0) == 0) return std::nullopt;
    return current;
  }
  return std::nullopt;
}

std::string bus_of(const std::string& name, const std::string& path) {
  if (path.find("/usb") != std::string::npos) return "usb";
  if (name.rfind("nvme", 0) == 0 || path.find("/nvme/") != std::string::npos) return "nvme";
  if (path.find("/ata") != std::string::npos) return "sata";
  if (path.find("/virtio") != std::string::npos) return "virtual";
  if (name.rfind("mmcblk", 0) == 0 || path.find("/mmc_host/") != std::string::npos) return "sd";
  if (path.find("/host") != std::string::npos) return "scsi";
  return "unknown";
}

std::optional<std::int32_t> read_millidegrees(const std::filesystem::path& path) {
  auto text = read_trimmed(path);
  if (!text) return std::nullopt;
  try {
    std::size_t used = 0;
    long long value = std::stoll(*text, &used);
    if (used != text->size()) return std::nullopt;
    return static_cast<std::int32_t>(value / 1000);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The drive's own hwmon sensor (nvme, drivetemp): temp1 with its limits.
std::optional<DriveTemperature> hwmon_temperature(const std::filesystem::path& device) {
  std::vector<std::filesystem::path> candidates;
  for (const std::string& entry : sorted_entries(device)) {
    if (entry.rfind("hwmon", 0) != 0) continue;
    if (entry == "hwmon") {
      for (const std::string& inner : sorted_entries(device / entry)) candidates.push_back(device / entry / inner);
    } else {
      candidates.push_back(device / entry);
    }
  }
  for (const auto& hwmon : candidates) {
    auto current = read_millidegrees(hwmon / "temp1_input");
    if (!current) continue;
    if (*current == 0) return std::nullopt;
    DriveTemperature t;
    t.current = *current;
    t.warning = read_millidegrees(hwmon / "temp1_max");
    t.critical = read_millidegrees(hwmon / "temp1_crit");
    if (t.warning == 0) t.warning.reset();
    if (t.critical == 0) t.critical.reset();
    return t;
  }
  return std::nullopt;
}

// The block device of a mount: by its device numbers, or, for btrfs, which reports an
// anonymous number, by the "/dev/..." source named in the mount line.
std::optional<std::string> mounted_block_device(const std::filesystem::path& root, const std::string& device_numbers,
                                                const std::string& fs_type, const std::string& source) {
  std::error_code error;
  auto path = std::filesystem::canonical(under_root(root, "/sys/dev/block") / device_numbers, error);
  if (!error) return path.filename().string();
  if (fs_type != "btrfs" || source.rfind("/dev/", 0) != 0) return std::nullopt;
  const std::string name = source.substr(5);
  if (name.rfind("mapper/", 0) == 0) {
    for (const std::string& candidate : sorted_entries(under_root(root, "/sys/block"))) {
      if (read_trimmed(under_root(root, "/sys/block/" + candidate + "/dm/name")) == name.substr(7)) return candidate;
    }
    return std::nullopt;
  }
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  if (!std::filesystem::exists(under_root(root, "/sys/class/block/" + name), error)) return std::nullopt;
  return name;
}

}  // namespace

VolumeSpaceQuery statvfs_space(const std::filesystem::path& root) {
  return [root](const std::string& mount_point) -> std::optional<VolumeSpace> {
    struct statvfs info {};
    const std::string path = under_root(root, mount_point).string();
    if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
    VolumeSpace space;
    space.total_bytes = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    space.free_bytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
    return space;
  };
}

std::vector<MountedVolume> read_mounted_volumes(const std::filesystem::path& root, const VolumeSpaceQuery& space) {
  std::vector<MountedVolume> volumes;
  auto text = read_file_bytes(under_root(root, "/proc/self/mountinfo"));
  if (!text) return volumes;
  std::map<std::string, std::size_t> by_device;  // block device to the volume kept for it
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device_numbers, fs_root, mount_point;
    if (!(fields >> id >> parent >> device_numbers >> fs_root >> mount_point)) continue;
    mount_point = unescape_mount_field(mount_point);
    std::string fs_type, source;
    if (std::size_t separator = line.find(" - "); separator != std::string::npos) {
      std::istringstream tail(line.substr(separator + 3));
      tail >> fs_type >> source;
      source = unescape_mount_field(source);
    }
    auto device = mounted_block_device(root, device_numbers, fs_type, source);
    if (!device || is_excluded_device(*device)) continue;  // proc, tmpfs, network and other filesystems
    auto known = by_device.find(*device);
    if (known != by_device.end()) {
      // The same filesystem mounted again (bind mounts, btrfs subvolumes) is one volume;
      // when one of its mounts is "/", that is the one it is known by.
      MountedVolume& kept = volumes[known->second];
      if (mount_point == "/" && !kept.is_system) {
        kept.mount_point = mount_point;
        kept.is_system = true;
      }
      continue;
    }
    auto measured = space(mount_point);
    if (!measured) continue;
    MountedVolume volume;
    volume.mount_point = mount_point;
    volume.block_device = *device;
    volume.disk = whole_disk_of(root, *device);
    volume.space = *measured;
    volume.is_system = mount_point == "/";
    by_device[*device] = volumes.size();
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<std::string> list_block_disks(const std::filesystem::path& root) {
  std::vector<std::string> disks;
  const auto folder = under_root(root, "/sys/block");
  for (const std::string& name : sorted_entries(folder)) {
    // Devices stacked on others (device mapper, md) are no physical disks.
    if (!is_excluded_device(name) && sorted_entries(folder / name / "slaves").empty()) disks.push_back(name);
  }
  return disks;
}

std::optional<BlockDisk> read_block_disk(const std::filesystem::path& root, const std::string& name) {
  std::error_code error;
  const auto path = std::filesystem::canonical(under_root(root, "/sys/block") / name, error);
  if (error) return std::nullopt;
  BlockDisk disk;
  disk.name = name;
  disk.sysfs_path = path;
  const auto device = path / "device";
  // SATA drives behind libata all report the vendor "ATA", which names no maker; a
  // vendor without a model is a bus id (virtio's "0x1af4"), no name.
  std::string vendor = read_trimmed(device / "vendor").value_or("");
  if (vendor == "ATA") vendor.clear();
  if (auto model = read_trimmed(device / "model")) disk.model = vendor.empty() ? *model : vendor + " " + *model;
  if (disk.model && !is_valid_utf8(*disk.model)) disk.model.reset();
  disk.bus = bus_of(name, path.string());
  if (auto sectors = read_number(path / "size")) disk.size_bytes = *sectors * 512;
  disk.removable = read_number(path / "removable") == std::uint64_t{1};
  disk.temperature = hwmon_temperature(device);
  return disk;
}

}  // namespace quorvalen
