/*
 * Checks the PCI side of the device listing: the one-line link summary and kind names, the device
 * kind and PCIe spec version read from raw configuration space, sysfs link-speed text turned into
 * generation codes, and the parent walk that finds the PCIe endpoint above a disk. The walk tests
 * build small trees with the node helper, so only the fields the search reads are set. The last
 * two tests load the desktop fixture tree and its pci.ids list, so their expectations depend on
 * those fixture files.
 */
#include "sysinfo/pnp_devices.h"

#include <gtest/gtest.h>

#include "fixture_machines.h"
#include "sysinfo/linux/pci_sysfs.h"

namespace quorvalen {
namespace {

// Builds a bare tree node: a missing parent makes it a root, and kind and link speed stay empty
// unless given, which the endpoint search treats differently from set values.
PnpDevice node(const char* id, std::optional<const char*> parent, std::optional<std::uint32_t> type = std::nullopt,
               std::optional<std::uint32_t> speed = std::nullopt) {
  PnpDevice d;
  d.instance_id = id;
  if (parent) d.parent_id = *parent;
  d.device_type = type;
  d.link_speed = speed;
  return d;
}

TEST(PnpDevices, LinkLinesOfTheListing) {
  PnpDevice card;
  card.link_speed = 4;
  card.link_width = 16;
  card.max_link_speed = 4;
  card.max_link_width = 16;
  card.device_type = 2;
  card.spec_version = 2;
  // The label is followed by seven spaces rather than padded to a width, since "  Link" and "X"
  // both get seven; the capability part appears only while both maximum values are set, the spec
  // part only while spec_version is set.
  EXPECT_EQ(pci_device_line("  Link", card),
            "  Link       Gen 4 x16  (faehig: Gen 4 x16)   [Endpunkt, PCIe-Spezifikation 2]\n");
  card.max_link_width.reset();
  card.device_type = 8;
  card.spec_version.reset();
  EXPECT_EQ(pci_device_line("X", card), "X       Gen 4 x16   [Wurzelport]\n");
  card.link_width.reset();
  // Without a link width no generation is printed either, although link_speed is still 4.
  EXPECT_EQ(pci_device_line("X", card), "X       keine PCIe-Angaben   [Wurzelport]\n");
  EXPECT_EQ(pci_device_kind_name(std::nullopt), "unbekannt");
  EXPECT_EQ(pci_device_kind_name(13), "PCIe, wie PCI-X behandelt");
  EXPECT_EQ(pci_device_kind_name(14), "andere Art");
}

// Configuration space with a PCIe capability of the given port type at 0x40.
std::string config_with_port(int port_type, std::size_t readable = 256) {
  // Bytes follow the PCI configuration layout: 0x06 sets the status bit for a capability list,
  // 0x34 points to it at 0x40, 0x40 holds the PCI Express capability ID 0x10, and 0x42 carries the
  // port type in its upper nibble and capability version 2 in its lower one.
  std::string config(256, '\0');
  config[0x06] = 0x10;
  config[0x34] = 0x40;
  config[0x40] = 0x10;
  config[0x42] = static_cast<char>((port_type << 4) | 2);
  // Cutting to `readable` bytes mimics a partly readable file; 64 bytes stop before the capability
  // at 0x40.
  return config.substr(0, readable);
}

TEST(PnpDevices, KindFromConfigurationSpaceAndSpeedCodes) {
  // Port type 0 yields kind 2, port type 4 yields 8 and port type 9 yields 4; the spec version
  // comes from the low nibble written at 0x42.
  EXPECT_EQ(pci_kind_from_config(config_with_port(0)).device_type, 2u);
  EXPECT_EQ(pci_kind_from_config(config_with_port(0)).spec_version, 2u);
  EXPECT_EQ(pci_kind_from_config(config_with_port(4)).device_type, 8u);
  EXPECT_EQ(pci_kind_from_config(config_with_port(9)).device_type, 4u);
  // Without root only 64 bytes can be read: the capability lies beyond them.
  EXPECT_FALSE(pci_kind_from_config(config_with_port(0, 64)).device_type.has_value());
  std::string bridge(64, '\0');
  // Header type 1 at 0x0E marks a PCI-to-PCI bridge, recognised from the first 64 bytes alone
  // without any capability.
  bridge[0x0E] = 0x01;
  EXPECT_EQ(pci_kind_from_config(bridge).device_type, 6u);
  EXPECT_FALSE(pci_kind_from_config("").device_type.has_value());

  const std::pair<const char*, std::optional<std::uint32_t>> speeds[] = {
      {"2.5 GT/s PCIe", 1},  {"5.0 GT/s PCIe", 2},
      {"8.0 GT/s PCIe", 3},  {"16.0 GT/s PCIe", 4},
      {"32.0 GT/s PCIe", 5}, {"64.0 GT/s PCIe", 6},
      {"16 GT/s", 4},        {"Unknown", std::nullopt},
      {"", std::nullopt},    {"128.0 GT/s PCIe", std::nullopt}};
  // Each text maps to its generation code; the short "16 GT/s" form is accepted, while unknown
  // text, empty text and speeds above 64 GT/s give no code.
  for (const auto& [text, code] : speeds) EXPECT_EQ(link_speed_code(text), code) << text;
}

TEST(PnpDevices, EndpointSearchClimbsAtMostElevenParents) {
  std::vector<PnpDevice> devices = {node("nvme0n1", "0000:02:00.0"), node("0000:02:00.0", "0000:01:00.0", 10, 4),
                                    node("0000:01:00.0", "0000:00:01.0", 2, 3),
                                    node("0000:00:01.0", std::nullopt, 8, 4)};
  // Lookup of the start id ignores case; the walk passes the kind-10 node 02:00.0 and stops at the
  // kind-2 node 01:00.0, although the root port above it is faster.
  const PnpDevice* endpoint = find_pnp_device(devices, "NVME0N1");
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(endpoint->instance_id, "0000:01:00.0");

  std::vector<PnpDevice> chain;
  // Twelve kind-9 nodes n0 to n11 each point at the next, with the only kind-2 node at n12: from
  // n0 it takes twelve parent steps to reach it, from n1 eleven.
  for (int i = 0; i < 12; ++i) {
    chain.push_back(node(("n" + std::to_string(i)).c_str(), ("n" + std::to_string(i + 1)).c_str(), 9, 4));
  }
  chain.push_back(node("n12", std::nullopt, 2, 4));
  // Twelve steps exceed the limit, so the search gives up, while eleven still succeed; an unknown
  // start id finds nothing.
  EXPECT_EQ(find_pnp_device(chain, "n0"), nullptr);
  EXPECT_NE(find_pnp_device(chain, "n1"), nullptr);
  EXPECT_EQ(find_pnp_device(chain, "unknown"), nullptr);
}

TEST(PnpDevices, UnknownKindCountsAsEndpointUnlessABridge) {
  PnpDevice port = node("0000:00:01.0", std::nullopt, std::nullopt, 4);
  port.is_bridge = true;
  std::vector<PnpDevice> devices = {node("nvme0n1", "0000:01:00.0"),
                                    node("0000:01:00.0", "0000:00:01.0", std::nullopt, 4), port};
  EXPECT_EQ(find_pnp_device(devices, "nvme0n1")->instance_id, "0000:01:00.0");
  // Without its link speed it no longer qualifies, and the root above it is a bridge of unknown
  // kind, so nothing is found.
  devices[1].link_speed.reset();
  EXPECT_EQ(find_pnp_device(devices, "nvme0n1"), nullptr);
}

TEST(PnpDevices, FixtureTreeListsPciDevicesThenDisks) {
  const PciIdNames names = PciIdNames::load(fixtures::DATA / "pci.ids");
  auto devices = list_pnp_devices(fixtures::DATA / "desktop", names);
  // The desktop fixture yields 14 entries, PCI functions and disks together.
  ASSERT_EQ(devices.size(), 14u);
  const PnpDevice* gpu = find_by_instance(devices, "0000:0c:00.0");
  ASSERT_NE(gpu, nullptr);
  EXPECT_TRUE(gpu->is_display);
  EXPECT_EQ(gpu->name, "AMD Radeon RX 7900 XT/7900 XTX/7900 GRE/7900M");
  // Parent id and location come from the sysfs path: the parent is the path component just above
  // the device's own.
  EXPECT_EQ(gpu->parent_id, "0000:0b:00.0");
  EXPECT_EQ(gpu->device_type, 2u);
  EXPECT_EQ(gpu->location, "/sys/devices/pci0000:00/0000:00:03.1/0000:0a:00.0/0000:0b:00.0/0000:0c:00.0");
  const PnpDevice* switch_port = find_by_instance(devices, "0000:0a:00.0");
  EXPECT_EQ(switch_port->name, "Navi 10 XL Upstream Port of PCI Express Switch");
  EXPECT_EQ(switch_port->device_type, 9u);
  // Disks point at the PCI function they hang below, so the endpoint search can start from a disk
  // name.
  EXPECT_EQ(find_by_instance(devices, "nvme1n1")->parent_id, "0000:03:00.0");
  EXPECT_EQ(find_by_instance(devices, "sda")->name, "Samsung SSD 870 EVO 1TB");  // libata's "ATA" is no maker
  EXPECT_EQ(find_by_instance(devices, "sda")->parent_id, "0000:00:08.1");
  // A function directly below the host bridge directory gets no parent id.
  EXPECT_FALSE(find_by_instance(devices, "0000:00:01.1")->parent_id.has_value());
}

TEST(PnpDevices, AdapterNamesFromTheIdList) {
  const PciIdNames names = PciIdNames::load(fixtures::DATA / "pci.ids");
  // Each result pairs the vendor with the device name that the fixture's pci.ids holds for that
  // vendor and device id, the third argument.
  EXPECT_EQ(adapter_display_name(0x10de, names, 0x2684), "NVIDIA GeForce RTX 4090");
  EXPECT_EQ(adapter_display_name(0x8086, names, 0x46a6), "Intel Iris Xe Graphics");
  EXPECT_EQ(adapter_display_name(0x15b7, names, 0x5030), "Sandisk Corp WD Black SN850X NVMe SSD");
  // A device id missing from the list gives no name at all.
  EXPECT_FALSE(adapter_display_name(0x10de, names, 0x0001).has_value());
  EXPECT_FALSE(names.device(0x10de, 0x167c).has_value());  // subsystem lines are no devices
}

}  // namespace
}  // namespace quorvalen
