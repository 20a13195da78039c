/*
 * Serializes a fault report and shrinks it until its raw-deflate size is at most
 * REPORT_DEFLATE_LIMIT. serialize_fault_report removes parts in a fixed order (front lines of the
 * trail, then measured values, telemetry, hardware, and last the refused run) and measures the
 * compressed size again after each step. mark_shortened keeps the list of removed parts and
 * rewrites the shortened field every time, so the final text names each part taken, once.
 */
#include "fehlerbericht/fault_report_json.h"

#include <zlib.h>

#include <algorithm>

namespace quorvalen {
namespace {

bool fits(const std::string& json) { return raw_deflate_size(json) <= REPORT_DEFLATE_LIMIT; }

}  // namespace

std::string write_fault_report_json(const Fehlerbericht& report) {
  return write_json_text(report, JsonLayout::Compact);
}

std::size_t raw_deflate_size(const std::string& text) {
  z_stream stream{};
  // Negative window bits: a bare deflate stream without zlib header or trailer.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return SIZE_MAX;
  // deflateBound sizes the buffer so one Z_FINISH call can complete the stream; any result other
  // than Z_STREAM_END yields SIZE_MAX, which never fits and so drives further shortening.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  std::size_t size = result == Z_STREAM_END ? stream.total_out : SIZE_MAX;
  deflateEnd(&stream);
  return size;
}

std::string mark_shortened(Fehlerbericht& report, std::vector<std::string>& removed, const std::string& part) {
  if (std::find(removed.begin(), removed.end(), part) == removed.end()) removed.push_back(part);
  std::string text = "shortened: ";
  for (std::size_t i = 0; i < removed.size(); ++i) {
    if (i > 0) text += ", ";
    text += removed[i];
  }
  report.shortened = std::move(text);
  return write_fault_report_json(report);
}

std::string serialize_fault_report(Fehlerbericht& report) {
  std::string json = write_fault_report_json(report);
  if (fits(json)) return json;
  std::vector<std::string> removed;

  // Drops the front quarter of the trail per pass while more than 20 lines remain: 100 lines go
  // 75, 57, 43, 33, 25, 19.
  while (report.hergang.size() > 20) {
    std::size_t cut = report.hergang.size() / 4;
    report.hergang.erase(report.hergang.begin(), report.hergang.begin() + static_cast<std::ptrdiff_t>(cut));
    json = mark_shortened(report, removed, "hergang");
    if (fits(json)) return json;
  }
  while (!report.measured.empty()) {
    // At least one value per pass, so the loop always ends: 3 values go one at a time because 3/4
    // is 0.
    std::size_t cut = std::max<std::size_t>(report.measured.size() / 4, 1);
    report.measured.erase(report.measured.begin(), report.measured.begin() + static_cast<std::ptrdiff_t>(cut));
    json = mark_shortened(report, removed, "measured");
    if (fits(json)) return json;
  }
  if (!report.telemetry_last.empty()) {
    report.telemetry_last.clear();
    json = mark_shortened(report, removed, "telemetry_last");
    if (fits(json)) return json;
  }
  if (report.hardware) {
    report.hardware.reset();
    json = mark_shortened(report, removed, "hardware");
    if (fits(json)) return json;
  }
  // The last possible step: its text is returned even when it still does not fit.
  if (report.rejected && !report.rejected->run.is_null()) {
    report.rejected->run = JsonValue::null();
    json = mark_shortened(report, removed, "rejected.run");
  }
  return json;
}

}  // namespace quorvalen
