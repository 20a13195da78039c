// Pushes one huge line, then many ordinary ones, through a pipe into the guard's input
// reader and prints the time each took and the reader process's peak memory.
//   quorvalen_guard_input_bench [MiB of the huge line, default 300]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fehlerbericht/waechter/guard_input.h"

using namespace quorvalen;

namespace {

double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Writes `chunk` `repeats` times and then `last` into a pipe read by read_guard_input; returns
// the seconds until the reader ended and the number of lines it handed on.
std::pair<double, std::size_t> feed(const std::string& chunk, std::size_t repeats, const std::string& last) {
  int ends[2];
  if (::pipe(ends) != 0) std::exit(1);
  LineChannel channel;
  std::size_t lines = 0;
  // Drains the channel as the guard's main loop does.
  std::thread receiver([&] {
    while (true) {
      const auto outcome = channel.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(1)).outcome;
      if (outcome == LineChannel::Outcome::Ended) break;
      if (outcome == LineChannel::Outcome::Text) ++lines;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  std::thread writer([&] {
    auto put = [&](const std::string& bytes) {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::exit(1);
        done += static_cast<std::size_t>(n);
      }
    };
    for (std::size_t i = 0; i < repeats; ++i) put(chunk);
    put(last);
    ::close(ends[1]);
  });
  read_guard_input(ends[0], channel);
  writer.join();
  receiver.join();
  ::close(ends[0]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, lines};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300;
  const double before = peak_mib();
  const std::string block(65536, 'x');
  const auto [huge_s, huge_lines] = feed(block, mib * 16, "\n{\"t\":\"ende\"}\n");
  std::printf("one line of %zu MiB:\t%.2f s\t%zu line(s) handed on\tpeak %.1f MiB (%.1f MiB at start)\n", mib, huge_s,
              huge_lines, peak_mib(), before);
  std::string lines;
  for (int i = 0; i < 512; ++i)
    lines += R"({"s":12.5,"t":"line","x":"CPU-Kern cpu_branch_1t, Wiederholung 3 von 5"})"
             "\n";
  const std::size_t repeats = mib * 1048576 / lines.size();
  const auto [many_s, many_lines] = feed(lines, repeats, "");
  std::printf("%zu ordinary lines (%zu MiB):\t%.2f s\tpeak %.1f MiB\n", many_lines, mib, many_s, peak_mib());
  return 0;
}
