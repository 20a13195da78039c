// Sizing a GPU kernel to the card: fewer repetitions per dispatch when one dispatch is too
// long, then enough dispatches per submission that one submission takes about 40 ms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

// What the calibration drives: the kernel as currently built.
class CalibrationTarget {
 public:
  virtual ~CalibrationTarget() = default;
  // Wall-clock seconds of one submission of `count` dispatches, waited for.
  virtual double time_submission(uint32_t count) = 0;
  // Whether the last work left real data.
  virtual bool output_is_real() = 0;
  // Rebuilds the kernel at a smaller size; fails with the reason.
  virtual Status rebuild(uint32_t size) = 0;
};

struct SubmissionSize {
  uint32_t count = 1;
  std::optional<std::string> cap;  // "min" or "max"
};

// Dispatches per submission for a dispatch of `seconds`: round(0.04 / s), at most
// floor(0.4 / s), clamped to 1 ... 4096; 1 without a cap for a time that is not positive.
SubmissionSize submission_size(double seconds);

struct CalibrationNote {
  double seconds = 0;
  uint32_t per_submit = 0;
  std::string capped;
};

struct Kalibrierung {
  uint32_t size = 0;  // repetitions (or triangles) per dispatch after the reduction
  uint32_t per_submit = 1;
  double dispatch_s = 0;
  std::vector<CalibrationNote> notes;  // in the order they are noted
  std::optional<std::string> adjustment;
};

inline constexpr const char* NO_REAL_DATA_TEXT =
    "beim Bauen kam im Ergebnispuffer keine Zahl an - der Shader ist nicht gelaufen oder wurde "
    "wegoptimiert";

// Runs the calibration on a kernel built at `full` size.
Ergebnis<Kalibrierung> calibrate(CalibrationTarget& target, uint32_t full, uint32_t minimum);

}  // namespace quorvalen
