// With several cards: all cards with their own link copy at once, to tell separate links from
// one shared bottleneck in front of them; drops every gpu_link result for a shared one and
// flags a reported link width the measurement contradicts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/gpu/labor_karte.h"
#include "run_record/run.h"
#include "util/log_line.h"

namespace quorvalen {

// The copies of one card for the concurrent probe.
class LinkProbeCopier {
 public:
  virtual ~LinkProbeCopier() = default;
  // Buffers, a first checked copy and the copies per submission; on the calling thread.
  virtual bool prepare() = 0;
  // Bytes per second copied in `seconds`; on a worker thread of its own.
  virtual std::optional<double> run(double seconds) = 0;
};
using MakeLinkProbeCopier = std::function<std::unique_ptr<LinkProbeCopier>(const LaborKarte& card, uint64_t size)>;

// The real copier on the card's device and queue.
std::unique_ptr<LinkProbeCopier> make_card_link_copier(const LaborKarte& card, uint64_t size);

// Runs after the last card, with more than one card.
void run_link_probe(Run& run, const std::vector<const LaborKarte*>& cards, const LogCallback& log,
                    const MakeLinkProbeCopier& make_copier = make_card_link_copier);

}  // namespace quorvalen
