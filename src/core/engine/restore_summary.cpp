#include "core/engine/restore_summary.hpp"

#include "core/engine/json_text.hpp"
#include "core/engine/path_text.hpp"
#include "core/tools/display_path.hpp"

namespace vc {

namespace fs = std::filesystem;

std::string kept_change_text(const fs::path& file, const KeyPath& key) {
  std::string text = path_text(file);
  text += " \u2192 ";
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i > 0) text += '.';
    text += key[i];
  }
  return text;
}

std::string kept_display_text(const fs::path& home, const std::string& text) {
  // Only the path before the arrow is a path: display_path would fold slashes inside
  // key segments too.
  static constexpr std::string_view kArrow = " \u2192 ";
  const std::size_t arrow = text.find(kArrow);
  if (arrow == std::string::npos) return display_path(home, fs::path(text));
  return display_path(home, fs::path(text.substr(0, arrow))) + text.substr(arrow);
}

Json tool_failure_to_json(const ToolFailure& failure) {
  Json j = Json::object();
  j["tool"] = failure.tool;
  j["problem"] = problem_to_json(failure.problem);
  return j;
}

Json restore_summary_to_json(const RestoreSummary& summary) {
  Json kept = Json::array();
  for (const auto& text : summary.kept) kept.push_back(text);
  Json failed = Json::array();
  for (const auto& f : summary.failed) failed.push_back(tool_failure_to_json(f));
  Json j = Json::object();
  j["kept"] = std::move(kept);
  j["failed"] = std::move(failed);
  return j;
}

std::string restore_summary_json(const RestoreSummary& summary) {
  return compact_json_text(restore_summary_to_json(summary));
}

std::string tool_failures_json(const std::vector<ToolFailure>& failures) {
  Json list = Json::array();
  for (const auto& f : failures) list.push_back(tool_failure_to_json(f));
  return compact_json_text(list);
}

}  // namespace vc
