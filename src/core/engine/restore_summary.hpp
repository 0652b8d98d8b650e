// What a restore hands back: the user's later changes it kept, and the tools it could
// not finish, in the compact JSON the page and the key commands receive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/key_path.hpp"

namespace vc {

struct ToolFailure {
  std::string tool;
  Problem problem;
  bool operator==(const ToolFailure&) const = default;
};

struct RestoreSummary {
  std::vector<std::string> kept;  // display form
  std::vector<ToolFailure> failed;
  bool operator==(const RestoreSummary&) const = default;
};

// "<file path as recorded> → <segments joined with '.'>"; a segment holding a dot is
// not quoted.
std::string kept_change_text(const std::filesystem::path& file, const KeyPath& key);

// The text with a leading home folder shown as "~", as display_path shows paths; the
// key part after the path is left exactly as it stands.
std::string kept_display_text(const std::filesystem::path& home, const std::string& text);

Json tool_failure_to_json(const ToolFailure& failure);
Json restore_summary_to_json(const RestoreSummary& summary);

// {"kept":[...],"failed":[{"tool":"cx","problem":{...}}]}, no white space.
std::string restore_summary_json(const RestoreSummary& summary);
// [] when empty.
std::string tool_failures_json(const std::vector<ToolFailure>& failures);

}  // namespace vc
