// Drives and volumes: mounted real filesystems on block devices (/proc/self/mountinfo),
// the whole disk under each (/sys/block, through partitions and single-member device
// mapper stacks), and the disk's model, bus, size, removable flag and temperature.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

struct VolumeSpace {
  std::uint64_t total_bytes = 0;
  std::uint64_t free_bytes = 0;
};

// Sizes a mounted filesystem; the live form asks statvfs.
using VolumeSpaceQuery = std::function<std::optional<VolumeSpace>(const std::string& mount_point)>;
VolumeSpaceQuery statvfs_space(const std::filesystem::path& root);

struct MountedVolume {
  std::string mount_point;          // the volume's root path ("/", "/home")
  std::string block_device;         // the mounted device's name in /sys/class/block ("nvme0n1p2")
  std::optional<std::string> disk;  // the whole disk below it ("nvme0n1"), when there is one
  VolumeSpace space;
  bool is_system = false;  // holds "/"
};

// One entry per mounted filesystem on a block device (bind mounts of the same
// filesystem count once), in mount order; loop, RAM, zram and optical devices are left out.
std::vector<MountedVolume> read_mounted_volumes(const std::filesystem::path& root, const VolumeSpaceQuery& space);

struct DriveTemperature {
  std::int32_t current = 0;
  std::optional<std::int32_t> warning;
  std::optional<std::int32_t> critical;
};

struct BlockDisk {
  std::string name;                  // "nvme0n1"
  std::filesystem::path sysfs_path;  // resolved folder below <root>/sys/devices
  std::optional<std::string> model;  // vendor and model as the drive reports them
  std::string bus;                   // "nvme", "sata", "usb", "scsi", "sd", "virtual" or "unknown"
  std::optional<std::uint64_t> size_bytes;
  bool removable = false;
  std::optional<DriveTemperature> temperature;
};

// The physical disks of /sys/block (nothing stacked on other devices), sorted by name; a
// disk's number is its place in this list.
std::vector<std::string> list_block_disks(const std::filesystem::path& root);

std::optional<BlockDisk> read_block_disk(const std::filesystem::path& root, const std::string& name);

}  // namespace quorvalen
