/*
 * Shrinks a run's diagnostics until their compact JSON text fits DIAGNOSTICS_BUDGET_BYTES, and
 * names what it removed. Trimmer holds the record by reference together with the removal labels it
 * has committed. Each trial rewrites `shortened` from those labels and then measures the text, so
 * the note itself counts against the budget. run clears or removes parts one stage at a time,
 * tries after each stage and returns at the first fit.
 */
#include "run_record/diagnostics_budget.h"

#include <optional>

#include "run_record/run_json.h"
#include "util/report_text.h"

namespace quorvalen {

namespace {

std::string label(const char* what, std::size_t count, const char* suffix = "") {
  return std::string(what) + " (" + std::to_string(count) + suffix + ")";
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts lead bytes only, so a two-byte character counts once.
std::size_t character_count(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += is_continuation(c) ? 0 : 1;
  return count;
}

// The first `count` characters of a UTF-8 text.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    // Stops at the lead byte of character count+1, so no character is cut. E.g. for 'a', a
    // two-byte character, 'b' and count 2, end stops at 3 and two characters are kept; a larger
    // count keeps the whole text.
    if (!is_continuation(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

class Trimmer {
 public:
  explicit Trimmer(Diagnostics& d) : d_(d) {}

  // Works on a copy of the labels, so a pending label is measured without being committed.
  bool trial(const std::optional<std::string>& pending = std::nullopt) {
    std::vector<std::string> all = labels_;
    if (pending) all.push_back(*pending);
    return fit_diagnostics_budget(d_, all);
  }

  void add(std::string text) { labels_.push_back(std::move(text)); }

  // Removes entries from the end of a list, one trial after each.
  template <class T>
  bool drop_from_end(std::vector<T>& list, const char* what) {
    std::size_t removed = 0;
    while (!list.empty()) {
      list.pop_back();
      ++removed;
      // The pending label carries the running count, e.g. "gpu (2)" after two cards; only a list
      // emptied without a fit commits its last label.
      if (trial(label(what, removed))) return true;
    }
    if (removed > 0) add(label(what, removed));
    return false;
  }

  // The longest chains text (the last of equally long ones) over 4 characters, if any.
  std::string* longest_chains() {
    std::string* chosen = nullptr;
    // Starting at 4 excludes texts of up to four characters, and >= lets the later of equally long
    // texts win.
    std::size_t chosen_length = 4;
    for (auto& trace : d_.telemetry) {
      const std::size_t length = character_count(trace.chains);
      if (length > 4 && length >= chosen_length) {
        chosen = &trace.chains;
        chosen_length = length;
      }
    }
    return chosen;
  }

  void run() {
    if (trial()) return;

    std::size_t limits = 0;
    for (auto& gpu : d_.gpu) {
      // One label sums the limits of every card, e.g. cards with 3 and 2 give "limits (5)".
      limits += gpu.limits.size();
      gpu.limits.clear();
    }
    if (limits > 0) {
      add(label("limits", limits));
      if (trial()) return;
    }

    std::size_t calibrations = 0;
    for (auto& gpu : d_.gpu) {
      calibrations += gpu.calibration.size();
      gpu.calibration.clear();
    }
    if (calibrations > 0) {
      add(label("calibration", calibrations));
      if (trial()) return;
    }

    std::size_t reasons = 0;
    for (auto& dropped : d_.dropped) {
      if (!dropped.reason.empty()) ++reasons;
      dropped.reason.clear();
    }
    if (reasons > 0) {
      add(label("dropped.reason", reasons));
      if (trial()) return;
    }

    if (drop_from_end(d_.dropped, "dropped")) return;
    if (drop_from_end(d_.gpu, "gpu")) return;

    std::size_t halvings = 0;
    // Each round halves whichever text is longest now; the label counts rounds over all texts.
    while (std::string* chains = longest_chains()) {
      *chains = first_characters(*chains, character_count(*chains) / 2) + "\xE2\x80\xA6";
      ++halvings;
      if (trial(label("telemetry.chains", halvings, "x"))) return;
    }
    if (halvings > 0) add(label("telemetry.chains", halvings, "x"));
    // The record is still over budget here; this last trial writes every committed label into
    // `shortened`.
    trial();
  }

 private:
  Diagnostics& d_;
  std::vector<std::string> labels_;
};

}  // namespace

bool fit_diagnostics_budget(Diagnostics& diagnostics, const std::vector<std::string>& labels) {
  if (labels.empty()) {
    diagnostics.shortened.reset();
  } else {
    std::string joined;
    for (const auto& l : labels) joined += (joined.empty() ? "" : ", ") + l;
    diagnostics.shortened =
        clean_report_text("ueber " + std::to_string(DIAGNOSTICS_BUDGET_BYTES) + " Byte - weggelassen " + joined);
  }
  return compact_text(diagnostics).size() <= DIAGNOSTICS_BUDGET_BYTES;
}

// A fresh Trimmer starts with no labels, so on a record that already fits, the first trial resets
// any earlier `shortened`.
void trim_diagnostics(Diagnostics& diagnostics) { Trimmer(diagnostics).run(); }

}  // namespace quorvalen
