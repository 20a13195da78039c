// Runs the four storage kernels on a test file in the given folder and prints each median,
// so that the figures can be set beside another tool's on the same folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/runner.h"
#include "bench/storage/storage_kernels.h"
#include "bench/storage/test_file.h"

using namespace quorvalen;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [MiB]\n", argv[0]);
    return 2;
  }
  std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  auto file = create_test_file(argv[1], mib * 1048576);
  if (!file.ok()) {
    std::fprintf(stderr, "%s\n", file.fehler().c_str());
    return 1;
  }
  Geruest geruest;
  geruest.wiederholungen = 3;
  for (const VariantKernelRow& row : STORAGE_KERNELS) {
    auto kern = row.factory(*file);
    if (!kern.ok()) {
      std::printf("%s_%s\tnicht messbar: %s\n", row.name.data(), row.variant.data(), kern.fehler().c_str());
      continue;
    }
    CoreResult result = run_kernel(**kern, std::string(row.variant), geruest, false);
    std::printf("%s\t%.0f\t%s\tmad_rel %.4f\t%s\n", result.core.c_str(), result.median, result.unit.c_str(),
                result.mad_rel, result.params.variant.value_or("").c_str());
  }
  release_test_file(*file);
  return 0;
}
