// The status the tools list shows: the inspection, whether the tool's settings still
// match what a connect with its model would write now, and one tool_detected log line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/logger.hpp"
#include "core/rules/rules.hpp"
#include "core/tools/file_plan.hpp"
#include "core/tools/tool_env.hpp"
#include "core/tools/tool_inspection.hpp"

namespace vc {

// What the outdated test plans with besides the inspection's model.
struct StatusInput {
  std::optional<std::string> key;   // none: no stored key, or the keychain failed
  std::vector<std::string> usable;  // the tool's usable models now
  std::string base;                 // the service's request origin
  bool operator==(const StatusInput&) const = default;
};

// True when a planned file does not load, or one of its edits is not in place: a
// removed key still there, a set key missing or holding another value (json_equal).
// An empty plan is never outdated.
bool is_outdated(const std::vector<FilePlan>& plan);

class StatusMemo;

// inspect_tool, then the outdated test for a connected tool with a model, no flag, a
// key and usable models, then the tool_detected line. A file that holds another key where
// the plan puts the stored one gives the flag old_key (detail: that file) instead of
// outdated. With a memo, a tool whose inputs and files are what they were at the last
// call answers that call's status unparsed.
ToolInspection tool_status(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                           const Rules& rules, const StatusInput& in, Logger& logger, StatusMemo* memo = nullptr);

// tool_status without the log line, for a caller that writes the lines of several tools
// together.
ToolInspection compute_tool_status(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                                   const Rules& rules, const StatusInput& in, StatusMemo* memo = nullptr);

// tool, installed, connected, status (the flag, else "outdated", else "normal").
LogFields tool_detected_fields(const ToolInspection& inspection);

}  // namespace vc
