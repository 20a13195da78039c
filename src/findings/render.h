// Finding texts for display: the English templates of the findings table filled from a
// finding's parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "run_record/finding.h"

namespace quorvalen {

struct FindingTexts {
  std::string measured;
  std::string expected;
  std::string cause;
  std::string check;

  bool operator==(const FindingTexts&) const = default;
};

// What filling one finding's templates needs; built once per finding.
struct RenderContext {
  const JsonValue* templates = nullptr;  // "findings" / code / "en"
  const Finding* finding = nullptr;
  const JsonValue* translations = nullptr;  // "werte" / "en", or none
  std::string missing_word;                 // stands for a null value outside brackets
};

// One template ("measured", "expected", "cause" or "check") filled: bracketed parts whose
// placeholders lack a value are dropped, then placeholders are replaced.
std::string fill_finding_template(const RenderContext& context, std::string_view key);

// The four texts, or none when the table has no usable entry for the finding's code.
std::optional<FindingTexts> render_finding(const Finding& finding, const JsonValue& findings_table);
std::optional<FindingTexts> render_finding(const Finding& finding);

}  // namespace quorvalen
