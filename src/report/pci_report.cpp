/*
 * Writes the PCIe link report for a device tree below root. list_pnp_devices supplies all devices.
 * Each display device is walked upward through parent_id links, printing every node's link, and
 * the narrowest generation and width over that chain are reported. Each mounted volume is then
 * matched to its position in the block-disk list, and the chain above that disk's device is walked
 * the same way. Both walks stop at a missing parent or after a fixed depth.
 */
#include "report/pci_report.h"

#include <algorithm>
#include <vector>

#include "report/console_output.h"
#include "sysinfo/linux/block_sysfs.h"
#include "sysinfo/pnp_devices.h"

namespace quorvalen {
namespace {

// Both walks break at depth 12, so at most 13 nodes above the start are printed in a display
// chain. A drive chain prints at most 13 nodes counting the disk itself.
constexpr int DEEPEST_ANCESTOR = 12;

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string display_section(const PnpDevice& device, const std::vector<PnpDevice>& devices) {
  std::string text = "\n" + device.name.value_or("(ohne Namen)") + "\n";
  text += "  Instanz    " + device.instance_id.value_or("?") + "\n";
  text += pci_device_line("  Link", device);
  if (device.location) text += "  Ort        " + *device.location + "\n";
  text += "  Kette nach oben:\n";
  std::vector<const PnpDevice*> chain{&device};
  std::optional<std::string> parent = device.parent_id;
  // Each found ancestor is printed two spaces deeper than the one before.
  for (int depth = 0; parent; ++depth) {
    const PnpDevice* node = find_by_instance(devices, *parent);
    if (node == nullptr) {
      // A parent id that resolves to no device ends the chain here, at the current depth.
      text += "    " + blanks(2 * depth) + "(nicht gefunden: " + *parent + ")\n";
      break;
    }
    const std::string indent = blanks(2 * (depth + 1));
    text += indent + "  " + node->name.value_or(node->instance_id.value_or("?")) + "\n";
    text += pci_device_line(indent + "    Link", *node);
    chain.push_back(node);
    if (depth == DEEPEST_ANCESTOR) {
      text += indent + "  (Kette zu tief, abgebrochen)\n";
      break;
    }
    parent = node->parent_id;
  }
  std::optional<std::uint32_t> gen, width;
  // Generation and width are minimised separately over the device and its ancestors, so they can
  // come from different nodes. For example, a card at Gen 4 x16 under a bridge at Gen 3 x8 gives
  // "Gen 3 x8". If no node reports either value, the result is "nicht bestimmbar".
  for (const PnpDevice* node : chain) {
    if (node->link_speed) gen = std::min(gen.value_or(*node->link_speed), *node->link_speed);
    if (node->link_width) width = std::min(width.value_or(*node->link_width), *node->link_width);
  }
  if (gen && width) {
    text += "  Schmalster Link der Kette: Gen " + std::to_string(*gen) + " x" + std::to_string(*width) + "\n";
  } else {
    text += "  Schmalster Link der Kette: nicht bestimmbar\n";
  }
  return text;
}

std::string drive_section(const std::filesystem::path& root, const MountedVolume& volume,
                          const std::vector<std::string>& disks, const std::vector<PnpDevice>& devices) {
  std::optional<BlockDisk> disk;
  if (volume.disk) disk = read_block_disk(root, *volume.disk);
  // The model falls back when there is no disk or it has no model. The bus shows "unknown" only
  // when no disk was read.
  std::string text = "\n" + volume.mount_point + "  " + (disk && disk->model ? *disk->model : "(ohne Modellangabe)") +
                     "  [" + (disk ? disk->bus : "unknown") + "]\n";
  // A volume with no disk, or a disk missing from the list, ends the section with the block device
  // path where the chain breaks.
  auto number = volume.disk ? std::find(disks.begin(), disks.end(), *volume.disk) : disks.end();
  if (number == disks.end()) {
    return text + "  Datentraegernummer: nicht gelesen — hier reisst es (/sys/class/block/" + volume.block_device +
           ")\n";
  }
  // The number printed is the disk's position in list_block_disks. That same entry is used as the
  // instance id to look it up in the device tree.
  text += "  Datentraeger " + std::to_string(number - disks.begin()) + "\n";
  text += "  Instanz    " + *number + "\n";
  const PnpDevice* node = find_by_instance(devices, *number);
  if (node == nullptr) return text + "  Im Geraetebaum nicht gefunden — hier reisst es (/sys/devices)\n";
  text += "  Kette nach oben:\n";
  // Unlike the display walk, depth 0 here is the disk's own node.
  for (int depth = 0; node != nullptr; ++depth) {
    const std::string indent = blanks(2 * (depth + 1));
    text += indent + "  " + node->name.value_or("(ohne Namen)") + "\n";
    text += indent + "    Instanz  " + node->instance_id.value_or("?") + "\n";
    text += pci_device_line(indent + "    Link", *node);
    if (depth == DEEPEST_ANCESTOR) break;
    if (!node->parent_id) {
      text += indent + "    (kein Elternteil)\n";
      break;
    }
    const PnpDevice* parent = find_by_instance(devices, *node->parent_id);
    // An unfound parent is noted and then ends the loop through the null node.
    if (parent == nullptr) text += indent + "    (Elternteil nicht gefunden: " + *node->parent_id + ")\n";
    node = parent;
  }
  return text;
}

}  // namespace

std::string pci_report_text(const std::filesystem::path& root, const PciIdNames& names) {
  std::string text = "PCIe-Anbindung, wie Linux sie meldet:\n";
  const std::vector<PnpDevice> devices = list_pnp_devices(root, names);
  // Both early returns skip the drive section as well.
  if (devices.empty()) return text + "Keine Geraete gelesen — /sys/bus/pci hat nichts geliefert.\n";
  std::vector<const PnpDevice*> displays;
  for (const PnpDevice& d : devices) {
    if (d.is_display) displays.push_back(&d);
  }
  if (displays.empty()) return text + "Keine Anzeigegeraete gefunden.\n";
  for (const PnpDevice* display : displays) text += display_section(*display, devices);
  text +=
      "\nLesart: 'Gen n xM' ist das, was Linux meldet, im Leerlauf gelesen.\n"
      "Der schmalste Link der Kette begrenzt die Karte. Steht in der Kette eine Bruecke mit\n"
      "weniger Lanes als die Karte selbst meldet, ist der Wert der Karte nicht der wirksame:\n"
      "die Karte meldet dann ihre Breite zur Bruecke, nicht zur CPU.\n";
  const std::string rule(63, '=');
  text += "\n" + rule + "\n Laufwerke\n" + rule + "\n";
  // Listing volumes needs no sizes.
  auto any_size = [](const std::string&) -> std::optional<VolumeSpace> { return VolumeSpace{}; };
  const std::vector<std::string> disks = list_block_disks(root);
  for (const MountedVolume& volume : read_mounted_volumes(root, any_size)) {
    text += drive_section(root, volume, disks, devices);
  }
  text +=
      "\nGesucht ist der erste Knoten der Kette, der ein PCIe-Endpunkt ist (Art 'Endpunkt')\n"
      "und eine Anbindung meldet. Bei einer NVMe ist das ihr eigener Controller, und dann\n"
      "gehoert die Zahl ihr. Steht darueber nur ein Wurzelport oder eine Bruecke, gehoert die\n"
      "Anbindung dem Chipsatz und nicht dem Laufwerk — dann meldet der Client bewusst nichts.\n";
  return text;
}

Status run_pci_report() {
  // Reads the live system from "/" with the system's PCI id names. Returns an empty Status.
  print_text(pci_report_text("/", PciIdNames::system()));
  return {};
}

}  // namespace quorvalen
