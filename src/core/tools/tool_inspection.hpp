// The status of one tool as inspection finds it: installed, connected, the model in use
// and the one thing that stands in the way. The tools list, the diagnostics upload and
// the key re-application all read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vc {

// old_key: a connected tool's file still holds the key it was given before the stored one
// (a key change could not write it); only tool_status, which knows the key, finds it.
enum class ToolFlag { mdm, drift, blocked, other, record, perm, race, io, parse, old_key };

// The word the page and the log know a flag by.
const char* tool_flag_word(ToolFlag flag);

struct ToolInspection {
  std::string id;
  std::string kind;  // "write", "import" or "guide"
  bool installed = false;
  bool connected = false;  // a change record exists and was read
  bool outdated = false;   // only tool_status sets it; never with the flag old_key
  std::optional<std::string> model;   // connected tools only
  std::optional<ToolFlag> flag;
  std::optional<std::string> detail;  // a display path, or another service's host or provider name
  std::uint64_t line = 0;             // parse: 1-based line of the error, 0 when it has none
  std::vector<std::string> files;     // display paths
  // drift only: the recorded file (full path) where a value of ours was changed. Not part
  // of the tools list; the key re-application names it for the tool it skips.
  std::string drifted_file;
  bool operator==(const ToolInspection&) const = default;
};

}  // namespace vc
