// Per-frame figures of a scene benchmark: the showing thread's processor time of each measured
// frame (its CPU clock stops while it waits for the GPU) and the allocations the frame made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/statistics.h"
#include "messuhr.h"
#include "zaehler.h"

namespace quorvalen {

class BildZeiten {
 public:
  // Runs one frame and keeps its figures.
  template <class Bild>
  void measure(Bild&& bild) {
    const Allokationen vorher = thread_allocations();
    const double anfang = thread_cpu_ms();
    bild();
    const double ms = thread_cpu_ms() - anfang;
    const Allokationen nachher = thread_allocations();
    eigene_ += nachher.eigene - vorher.eigene;
    bibliothek_ += nachher.bibliothek - vorher.bibliothek;
    ms_.push_back(ms);
  }

  std::size_t frames() const { return ms_.size(); }
  const std::vector<double>& ms() const { return ms_; }

  // The columns of HEADER, tab-separated like the benchmarks' tables.
  std::string row() const {
    if (ms_.empty()) return "-\t-\t-\t-\t-";
    const double n = static_cast<double>(ms_.size());
    char zeile[128];
    std::snprintf(zeile, sizeof(zeile), "%.3f\t%.3f\t%.3f\t%.1f\t%.1f", median(ms_), quantile(ms_, 0.95),
                  quantile(ms_, 1.0), static_cast<double>(eigene_) / n, static_cast<double>(bibliothek_) / n);
    return zeile;
  }
  static constexpr const char* HEADER = "cpu ms/frame median\tp95\tmax\tallocations/frame: own code\tgraphics library";

 private:
  std::vector<double> ms_;
  std::uint64_t eigene_ = 0;
  std::uint64_t bibliothek_ = 0;
};

}  // namespace quorvalen
