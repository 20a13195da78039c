#!/usr/bin/env python3
"""Writes the fixture trees of tests/sysinfo/data: small copies of /sys, /proc and /etc of
three machines (a laptop with battery and hybrid processor, a desktop with two cards and
NVMe drives, a virtual machine with next to nothing). Run it after changing a machine."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


class Tree:
    def __init__(self, name):
        self.root = os.path.join(DATA, name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)

    def path(self, p):
        return os.path.join(self.root, p.lstrip("/"))

    def write(self, p, content):
        full = self.path(p)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(full, mode) as f:
            f.write(content)

    def link(self, p, target):
        full = self.path(p)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(os.path.relpath(self.path(target), os.path.dirname(full)), full)

    def mkdir(self, p):
        os.makedirs(self.path(p), exist_ok=True)


def config_space(port_type=None, bridge=False, version=2):
    """256 bytes of PCI configuration space with an optional PCIe capability."""
    c = bytearray(256)
    c[0x0E] = 1 if bridge else 0
    if port_type is not None:
        c[0x06] = 0x10
        c[0x34] = 0x40
        c[0x40] = 0x10
        c[0x41] = 0
        struct.pack_into("<H", c, 0x42, (port_type << 4) | version)
    return bytes(c)


SPEEDS = {1: "2.5 GT/s PCIe", 2: "5.0 GT/s PCIe", 3: "8.0 GT/s PCIe", 4: "16.0 GT/s PCIe", 5: "32.0 GT/s PCIe"}


def pci(t, path, vendor, device, cls, link=None, max_link=None, port_type=None, driver=None, revision=0, extra=None):
    """A PCI device at /sys/devices/<path>; path ends with its address."""
    address = path.split("/")[-1]
    d = "/sys/devices/" + path
    t.write(d + "/vendor", "0x%04x\n" % vendor)
    t.write(d + "/device", "0x%04x\n" % device)
    t.write(d + "/class", "0x%06x\n" % cls)
    t.write(d + "/revision", "0x%02x\n" % revision)
    t.write(d + "/config", config_space(port_type, bridge=(cls >> 16) == 0x06))
    if link:
        t.write(d + "/current_link_speed", SPEEDS[link[0]] + "\n")
        t.write(d + "/current_link_width", "%d\n" % link[1])
    if max_link:
        t.write(d + "/max_link_speed", SPEEDS[max_link[0]] + "\n")
        t.write(d + "/max_link_width", "%d\n" % max_link[1])
    if driver:
        t.mkdir("/sys/bus/pci/drivers/" + driver)
        t.link(d + "/driver", "/sys/bus/pci/drivers/" + driver)
    for name, value in (extra or {}).items():
        t.write(d + "/" + name, value)
    t.link("/sys/bus/pci/devices/" + address, d)


def disk(t, path, name, major, minor, sectors, model=None, vendor=None, removable=0, partitions=(), hwmon=None):
    """A whole disk at /sys/devices/<path>/<name> with numbered partitions."""
    d = "/sys/devices/" + path + "/" + name
    t.write(d + "/size", "%d\n" % sectors)
    t.write(d + "/removable", "%d\n" % removable)
    t.write(d + "/dev", "%d:%d\n" % (major, minor))
    t.mkdir(d + "/slaves")
    device_dir = "/sys/devices/" + path.rsplit("/block", 1)[0] if "/block" in path else "/sys/devices/" + path
    if model is not None:
        t.write(device_dir + "/model", model + "\n")
    if vendor is not None:
        t.write(device_dir + "/vendor", vendor + "\n")
    t.link(d + "/device", device_dir)
    if hwmon:
        for key, value in hwmon.items():
            t.write(device_dir + "/hwmon2/" + key, "%d\n" % value)
    t.link("/sys/block/" + name, d)
    t.link("/sys/class/block/" + name, d)
    t.link("/sys/dev/block/%d:%d" % (major, minor), d)
    for number, part_sectors in partitions:
        part = name + ("p%d" % number if name[-1].isdigit() else "%d" % number)
        pd = d + "/" + part
        t.write(pd + "/partition", "%d\n" % number)
        t.write(pd + "/size", "%d\n" % part_sectors)
        t.link("/sys/class/block/" + part, pd)
        t.link("/sys/dev/block/%d:%d" % (major, minor + number), pd)


def mapper(t, name, major, minor, dm_name, members):
    """A device-mapper device (LUKS, LVM) stacked on the given block devices."""
    d = "/sys/devices/virtual/block/" + name
    t.write(d + "/dev", "%d:%d\n" % (major, minor))
    t.write(d + "/dm/name", dm_name + "\n")
    t.mkdir(d + "/slaves")
    for member in members:
        t.link(d + "/slaves/" + member, os.path.realpath(t.path("/sys/class/block/" + member))[len(t.root):])
    t.link("/sys/block/" + name, d)
    t.link("/sys/class/block/" + name, d)
    t.link("/sys/dev/block/%d:%d" % (major, minor), d)


def cpus(t, siblings, caches, classes=None, cppc=None):
    """siblings: cpu -> core list text; caches: cpu -> (shared list, size text)."""
    base = "/sys/devices/system/cpu"
    t.write(base + "/online", "0-%d\n" % (len(siblings) - 1))
    for cpu, core in siblings.items():
        d = "%s/cpu%d" % (base, cpu)
        t.write(d + "/topology/core_cpus_list", core + "\n")
        t.write(d + "/cache/index0/level", "1\n")
        t.write(d + "/cache/index0/size", "48K\n")
        t.write(d + "/cache/index0/shared_cpu_list", core + "\n")
        shared, size = caches[cpu]
        t.write(d + "/cache/index3/level", "3\n")
        t.write(d + "/cache/index3/size", size + "\n")
        t.write(d + "/cache/index3/shared_cpu_list", shared + "\n")
        if cppc:
            t.write(d + "/acpi_cppc/highest_perf", "%d\n" % cppc[cpu])
    for pmu, cpu_list in (classes or {}).items():
        t.write("/sys/devices/%s/cpus" % pmu, cpu_list + "\n")


def mountinfo(t, lines):
    t.write("/proc/self/mountinfo", "".join(line + "\n" for line in lines))


def smbios_structure(type_, formatted, strings):
    body = bytes([type_, 4 + len(formatted), 0, 0]) + formatted
    if strings:
        return body + b"".join(s.encode() + b"\0" for s in strings) + b"\0"
    return body + b"\0\0"


def memory_device(size_mb, speed, configured, device_locator, bank_locator):
    f = bytearray(92 - 4)
    struct.pack_into("<H", f, 12 - 4, size_mb)
    f[16 - 4] = 1
    f[17 - 4] = 2
    struct.pack_into("<H", f, 21 - 4, speed)
    struct.pack_into("<H", f, 32 - 4, configured)
    return smbios_structure(17, bytes(f), [device_locator, bank_locator])


def laptop():
    t = Tree("laptop")
    t.write("/etc/os-release", 'NAME="Debian GNU/Linux"\nPRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\n')
    t.write("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n")
    t.write("/proc/meminfo", "MemTotal:       16146176 kB\nMemFree:         1000000 kB\n")
    t.write("/proc/cpuinfo", "processor\t: 0\nmicrocode\t: 0x4121\n\nprocessor\t: 1\nmicrocode\t: 0x4121\n")
    shared = ("0-7", "12288K")
    cpus(t, {0: "0-1", 1: "0-1", 2: "2-3", 3: "2-3", 4: "4", 5: "5", 6: "6", 7: "7"},
         {c: shared for c in range(8)}, classes={"cpu_core": "0-3", "cpu_atom": "4-7"},
         cppc={0: 70, 1: 70, 2: 72, 3: 72, 4: 40, 5: 40, 6: 40, 7: 40})
    t.write("/sys/class/power_supply/AC/type", "Mains\n")
    t.write("/sys/class/power_supply/AC/online", "0\n")
    t.write("/sys/class/power_supply/BAT0/type", "Battery\n")
    t.write("/sys/class/power_supply/BAT0/status", "Discharging\n")
    t.write("/sys/class/power_supply/hidpp_battery_0/type", "Battery\n")
    t.write("/sys/class/power_supply/hidpp_battery_0/scope", "Device\n")
    t.write("/sys/firmware/acpi/platform_profile", "balanced\n")
    t.write("/sys/class/dmi/id/chassis_type", "10\n")
    t.write("/sys/class/dmi/id/board_vendor", "LENOVO\n")
    t.write("/sys/class/dmi/id/board_name", "21CBCTO1WW\n")
    t.write("/sys/class/dmi/id/bios_date", "03/15/21\n")
    pci(t, "pci0000:00/0000:00:02.0", 0x8086, 0x46a6, 0x030000, driver="i915", revision=0x0c)
    pci(t, "pci0000:00/0000:00:14.0", 0x8086, 0x51ed, 0x0c0330, driver="xhci_hcd")
    pci(t, "pci0000:00/0000:00:1d.0", 0x8086, 0x51b0, 0x060400, link=(4, 4), max_link=(4, 4), port_type=4,
        driver="pcieport")
    pci(t, "pci0000:00/0000:00:1d.0/0000:04:00.0", 0x144d, 0xa80a, 0x010802, link=(3, 4), max_link=(4, 4),
        port_type=0, driver="nvme")
    disk(t, "pci0000:00/0000:00:1d.0/0000:04:00.0/nvme/nvme0", "nvme0n1", 259, 0, 1953525168,
         model="Samsung SSD 980 PRO 1TB", partitions=[(1, 1048576), (2, 1800000000), (3, 100000000)],
         hwmon={"temp1_input": 38850, "temp1_max": 81850, "temp1_crit": 84850})
    # LVM inside LUKS on the third partition: /var belongs to the NVMe drive too.
    mapper(t, "dm-0", 254, 0, "nvme0n1p3_crypt", ["nvme0n1p3"])
    mapper(t, "dm-1", 254, 1, "vg-var", ["dm-0"])
    disk(t, "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host0/target0:0:0/0:0:0:0/block", "sda", 8, 0, 31266816,
         model="Cruzer Blade", vendor="SanDisk", removable=1, partitions=[(1, 31264768)])
    disk(t, "virtual/block", "zram0", 252, 0, 0)
    mountinfo(t, [
        "22 28 0:21 / /proc rw,relatime - proc proc rw",
        "28 1 259:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw",
        "29 28 259:1 / /boot/efi rw,relatime - vfat /dev/nvme0n1p1 rw",
        "30 28 0:25 / /tmp rw - tmpfs tmpfs rw",
        "34 28 254:1 / /var rw,relatime - ext4 /dev/mapper/vg-var rw",
        "31 28 259:2 /var/lib/images /srv/images rw,relatime - ext4 /dev/nvme0n1p2 rw",
        "32 28 8:1 / /media/anna/CRUZER\\040BLADE rw,relatime - vfat /dev/sda1 rw",
        "33 28 252:0 / /var/swapfs rw - ext4 /dev/zram0 rw",
    ])


def desktop():
    t = Tree("desktop")
    t.write("/etc/os-release", "PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'\n")
    t.write("/proc/sys/kernel/osrelease", "6.8.5-301.fc40.x86_64\n")
    t.write("/proc/meminfo", "MemTotal:       32594188 kB\n")
    t.write("/proc/cpuinfo", "processor\t: 0\nmicrocode\t: 0x0a601206\n")
    ccd_a = ("0-1,4-5", "32768K")
    ccd_b = ("2-3,6-7", "98304K")
    cpus(t, {0: "0,4", 1: "1,5", 2: "2,6", 3: "3,7", 4: "0,4", 5: "1,5", 6: "2,6", 7: "3,7"},
         {0: ccd_a, 1: ccd_a, 4: ccd_a, 5: ccd_a, 2: ccd_b, 3: ccd_b, 6: ccd_b, 7: ccd_b},
         cppc={0: 196, 4: 196, 1: 206, 5: 206, 2: 226, 6: 226, 3: 216, 7: 216})
    t.write("/sys/devices/system/cpu/cpu0/cpufreq/energy_performance_preference", "performance\n")
    t.write("/sys/class/dmi/id/chassis_type", "3\n")
    t.write("/sys/class/dmi/id/board_vendor", "Micro-Star International Co., Ltd.\n")
    t.write("/sys/class/dmi/id/board_name", "MAG B650 TOMAHAWK WIFI (MS-7D75)\n")
    t.write("/sys/module/nvidia/version", "550.54.14\n")
    bios = smbios_structure(0, bytes([1, 2, 0, 0, 3]) + bytes(13), ["American Megatrends International, LLC.", "1.A0",
                                                                 "03/15/2024"])
    system = smbios_structure(1, bytes([1, 2]) + bytes(21), ["Micro-Star International Co., Ltd.", "MS-7D75"])
    board = smbios_structure(2, bytes([1, 2, 0, 0]), ["Micro-Star International Co., Ltd.",
                                                      "MAG B650 TOMAHAWK WIFI (MS-7D75)"])
    empty_slot = smbios_structure(17, bytes(88), [])
    table = (bios + system + board + memory_device(16384, 4800, 6000, "DIMM 1", "P0 CHANNEL A") + empty_slot +
             memory_device(16384, 4800, 6000, "DIMM 1", "P0 CHANNEL B") + smbios_structure(127, b"", []))
    t.write("/sys/firmware/dmi/tables/DMI", table)
    pci(t, "pci0000:00/0000:00:01.1", 0x1022, 0x14db, 0x060400, link=(4, 16), max_link=(5, 16), port_type=4)
    pci(t, "pci0000:00/0000:00:01.1/0000:01:00.0", 0x10de, 0x2684, 0x030000, link=(1, 16), max_link=(4, 16),
        port_type=0, driver="nvidia", revision=0xa1)
    pci(t, "pci0000:00/0000:00:01.2", 0x1022, 0x14db, 0x060400, link=(4, 4), max_link=(5, 4), port_type=4)
    pci(t, "pci0000:00/0000:00:01.2/0000:02:00.0", 0x144d, 0xa80c, 0x010802, link=(4, 4), max_link=(4, 4),
        port_type=0, driver="nvme")
    pci(t, "pci0000:00/0000:00:02.1", 0x1022, 0x14db, 0x060400, link=(3, 4), max_link=(4, 4), port_type=4)
    pci(t, "pci0000:00/0000:00:02.1/0000:03:00.0", 0x15b7, 0x5030, 0x010802, link=(3, 4), max_link=(4, 4),
        port_type=0, driver="nvme")
    pci(t, "pci0000:00/0000:00:03.1", 0x1022, 0x14db, 0x060400, link=(4, 16), max_link=(4, 16), port_type=4)
    pci(t, "pci0000:00/0000:00:03.1/0000:0a:00.0", 0x1002, 0x1478, 0x060400, link=(4, 8), max_link=(4, 16),
        port_type=5)
    pci(t, "pci0000:00/0000:00:03.1/0000:0a:00.0/0000:0b:00.0", 0x1002, 0x1479, 0x060400, link=(4, 16),
        max_link=(4, 16), port_type=6)
    pci(t, "pci0000:00/0000:00:03.1/0000:0a:00.0/0000:0b:00.0/0000:0c:00.0", 0x1002, 0x744c, 0x030000,
        link=(4, 16), max_link=(4, 16), port_type=0, driver="amdgpu", revision=0xc8,
        extra={"mem_info_vram_total": "25753026560\n"})
    disk(t, "pci0000:00/0000:00:01.2/0000:02:00.0/nvme/nvme0", "nvme0n1", 259, 0, 3907029168,
         model="Samsung SSD 990 PRO 2TB", partitions=[(1, 1048576), (2, 3905980416)],
         hwmon={"temp1_input": 41850, "temp1_max": 0, "temp1_crit": 84850})
    disk(t, "pci0000:00/0000:00:02.1/0000:03:00.0/nvme/nvme1", "nvme1n1", 259, 8, 1953525168,
         model="WD_BLACK SN850X 1000GB")
    # A SATA disk that holds no mounted filesystem: no drive of the run.
    pci(t, "pci0000:00/0000:00:08.1", 0x1022, 0x43f6, 0x010601, driver="ahci")
    disk(t, "pci0000:00/0000:00:08.1/ata3/host2/target2:0:0/2:0:0:0/block", "sda", 8, 0, 1953525168,
         model="Samsung SSD 870 EVO 1TB", vendor="ATA", partitions=[(1, 1953523712)])
    mountinfo(t, [
        "22 28 0:21 / /proc rw,relatime - proc proc rw",
        "28 1 0:33 /root / rw,relatime - btrfs /dev/nvme0n1p2 rw,subvol=/root",
        "29 28 0:33 /home /home rw,relatime - btrfs /dev/nvme0n1p2 rw,subvol=/home",
        "33 28 0:51 / /mnt/fake rw - fuse.sshfs /dev/nvme1n1 rw",
        "30 28 259:1 / /boot/efi rw,relatime - vfat /dev/nvme0n1p1 rw",
        "31 28 259:8 / /data rw,relatime - xfs /dev/nvme1n1 rw",
        "32 28 0:50 / /mnt/nas rw,relatime - nfs4 nas:/export rw",
    ])


def vm():
    t = Tree("vm")
    t.write("/proc/sys/kernel/osrelease", "6.1.0-26-cloud-amd64\n")
    t.write("/proc/meminfo", "MemTotal:       24565392 kB\n")
    t.write("/sys/devices/system/cpu/online", "0-1\n")
    t.mkdir("/sys/devices/system/cpu/cpu0")
    t.mkdir("/sys/devices/system/cpu/cpu1")
    pci(t, "pci0000:00/0000:00:00.0", 0x8086, 0x0d57, 0x060000)
    pci(t, "pci0000:00/0000:00:02.0", 0x1af4, 0x1042, 0x018000, driver="virtio-pci")
    disk(t, "pci0000:00/0000:00:02.0/virtio1/block", "vda", 254, 0, 536870912)
    mountinfo(t, ["28 1 254:0 / / rw,relatime - ext4 /dev/vda rw"])


PCI_IDS = """# Excerpt of the PCI ID list: only the devices of the fixture machines.
1002  Advanced Micro Devices, Inc. [AMD/ATI]
\t1478  Navi 10 XL Upstream Port of PCI Express Switch
\t1479  Navi 10 XL Downstream Port of PCI Express Switch
\t744c  Navi 31 [Radeon RX 7900 XT/7900 XTX/7900 GRE/7900M]
1022  Advanced Micro Devices, Inc. [AMD]
\t14db  Phoenix GPP Bridge
\t43f6  600 Series Chipset SATA Controller
10de  NVIDIA Corporation
\t2684  AD102 [GeForce RTX 4090]
\t\t10de 167c  GeForce RTX 4090 Founders Edition
144d  Samsung Electronics Co Ltd
\ta80a  NVMe SSD Controller PM9A1/PM9A3/980PRO
\ta80c  NVMe SSD Controller S4LV008[Pascal]
15b7  Sandisk Corp
\t5030  WD Black SN850X NVMe SSD
1af4  Red Hat, Inc.
\t1042  Virtio 1.0 block device
8086  Intel Corporation
\t0d57  Host bridge
\t46a6  Alder Lake-P GT2 [Iris Xe Graphics]
\t51b0  Alder Lake PCI Express x4 Root Port #9
\t51ed  Alder Lake PCH USB 3.2 xHCI Host Controller

C 03  Display controller
\t00  VGA compatible controller
"""


if __name__ == "__main__":
    laptop()
    desktop()
    vm()
    with open(os.path.join(DATA, "pci.ids"), "w") as f:
        f.write(PCI_IDS)
