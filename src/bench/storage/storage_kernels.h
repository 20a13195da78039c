// The storage kernels measured on a drive's test file, in measuring order: sequential reads,
// random 4 KiB reads at depth 1 and 32, and last the sequential writes.
#pragma once

#include <array>
#include <string_view>

#include "bench/kern.h"
#include "bench/storage/test_file.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

using StorageKernelFactory = Ergebnis<KernBox> (*)(const TestFile&);

struct VariantKernelRow {
  std::string_view name;
  std::string_view variant;
  std::string_view unit;
  StorageKernelFactory factory;
};

Ergebnis<KernBox> new_ssd_seq_read_kernel(const TestFile& file);
Ergebnis<KernBox> new_ssd_rand4k_qd1_kernel(const TestFile& file);
Ergebnis<KernBox> new_ssd_rand4k_qd32_kernel(const TestFile& file);
Ergebnis<KernBox> new_ssd_seq_write_kernel(const TestFile& file);
// Random reads at any depth; builds without the overlapped queue when io_uring is refused.
Ergebnis<KernBox> new_ssd_rand4k_kernel(const TestFile& file, std::uint64_t depth);
// The same, forced into thread mode (the fallback), for tests.
Ergebnis<KernBox> new_ssd_rand4k_kernel_in_thread_mode(const TestFile& file, std::uint64_t depth);

inline constexpr std::array<VariantKernelRow, 4> STORAGE_KERNELS = {{
    {"ssd_seq", "read", "bytes_s", &new_ssd_seq_read_kernel},
    {"ssd_rand4k", "qd1", "iops", &new_ssd_rand4k_qd1_kernel},
    {"ssd_rand4k", "qd32", "iops", &new_ssd_rand4k_qd32_kernel},
    {"ssd_seq", "write", "bytes_s", &new_ssd_seq_write_kernel},
}};

// Lead-in of every repetition: a quarter of the duration, at most 70 ms.
Dauer storage_lead_in(Dauer dauer);

// "no_buffering" style variant texts: the mode alone for 1 GiB files, else "{mode}_{MiB}m".
std::string storage_variant(std::string_view mode, std::uint64_t file_size);

}  // namespace quorvalen
