#include "core/tools/tool_status.hpp"

#include <algorithm>

#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "core/doc/load_document.hpp"
#include "core/rules/version_gate.hpp"
#include "core/tools/detection.hpp"
#include "core/tools/display_path.hpp"
#include "core/tools/inspect_tool.hpp"
#include "core/tools/plan_tool_config.hpp"
#include "core/tools/status_memo.hpp"

namespace vc {
namespace {

bool edit_in_place(const Document& document, const ConfigEdit& edit) {
  const auto current = get_at_path(document, edit.path);
  if (!edit.value) return !current.has_value();
  return current && json_equal(*current, *edit.value);
}

bool file_outdated(const Document* document, const FilePlan& file) {
  if (!document) return true;
  for (const auto& edit : file.edits)
    if (!edit_in_place(*document, edit)) return true;
  return false;
}

// A planned file as load_document gives it, from the snapshot's read.
bool loaded(FileSnapshot& snapshot, const FilePlan& file) {
  const FileRead& read = snapshot.read(file.path);
  if (!read.bytes) return false;  // missing or unreadable
  const auto* document = snapshot.document(file.path, file.format);
  return document && *document;
}

// How the tool's files stand against a plan made with the stored key.
struct PlanStanding {
  bool outdated = false;  // a value other than the key differs, or a file does not load
  std::optional<std::filesystem::path> old_key;  // the first file with another key where the plan puts ours
};

// Compares as json_equal does, except where the plan holds the key: a text there that is
// not the key is the key the file was given before (a key change that could not write
// it), which no connect with new models would mend, so it is told apart.
void compare_planned(const Json& current, const Json& planned, const std::string& key, bool& other,
                     bool& old_key) {
  if (planned.is_string() && planned.get_ref<const std::string&>() == key) {
    if (!current.is_string()) other = true;
    else if (current.get_ref<const std::string&>() != key) old_key = true;
    return;
  }
  if (planned.is_object() && current.is_object()) {
    if (planned.size() != current.size()) other = true;
    for (const auto& [name, value] : planned.items()) {
      const auto found = current.find(name);
      if (found == current.end()) other = true;
      else compare_planned(*found, value, key, other, old_key);
    }
    return;
  }
  // Lists compare element by element as far as both go, so a key in an entry is found
  // even when the plan lists more entries (new models) than the file.
  if (planned.is_array() && current.is_array()) {
    if (planned.size() != current.size()) other = true;
    for (std::size_t i = 0; i < std::min(planned.size(), current.size()); ++i)
      compare_planned(current[i], planned[i], key, other, old_key);
    return;
  }
  if (!json_equal(current, planned)) other = true;
}

// The files as the outdated test sees them, with the values the drift check already took
// from the snapshot.
PlanStanding plan_standing(const std::vector<FilePlan>& plan, FileSnapshot& snapshot, const std::string& key) {
  PlanStanding standing;
  for (const auto& file : plan) {
    if (!loaded(snapshot, file)) {
      standing.outdated = true;
      continue;
    }
    bool old_key = false;
    for (const auto& edit : file.edits) {
      const auto& current = snapshot.value(file.path, file.format, edit.path);
      if (!edit.value) standing.outdated = standing.outdated || current.has_value();
      else if (!current) standing.outdated = true;
      else compare_planned(*current, *edit.value, key, standing.outdated, old_key);
    }
    if (old_key) {
      standing.old_key = file.path;  // decides the status whatever else differs
      return standing;
    }
  }
  return standing;
}

// A plan extends a list it reads from the file (Claude Desktop's library index,
// WorkBuddy's models): it takes the snapshot's document, so the plan and the outdated
// test judge the same state of the file and nobody reads or parses it again. The plan
// is only compared, never applied: it needs no basis.
PlanReader snapshot_reader(FileSnapshot& snapshot) {
  return [&snapshot](const std::filesystem::path& path, ConfigFormat format) {
    PlanRead read;
    if (!snapshot.read(path).bytes) return read;  // missing or unreadable, as the disk read would say
    if (const auto* document = snapshot.document(path, format); document && *document) read.document = &**document;
    return read;
  };
}

struct Computed {
  ToolInspection inspection;
  bool from_snapshot = false;  // follows from the inputs and the snapshot's reads alone
};

Computed compute(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                 const Rules& rules, const StatusInput& in, FileSnapshot& snapshot) {
  Computed out{inspect_tool(env, tool, records_dir, rules, snapshot), false};
  ToolInspection& inspection = out.inspection;
  // Unconnected tools read managed and configuration files of their own.
  out.from_snapshot = inspection.connected || inspection.flag == ToolFlag::record;
  if (inspection.connected && !inspection.flag && inspection.model && in.key && !in.usable.empty()) {
    const auto plan = plan_tool_config(env, tool, PlanInput{*inspection.model, in.usable, *in.key, in.base},
                                       snapshot_reader(snapshot));
    // A file that still holds the old key is not outdated: it needs the key, which the
    // key re-application writes, not new models.
    const PlanStanding standing = plan_standing(plan, snapshot, *in.key);
    if (standing.old_key) {
      inspection.flag = ToolFlag::old_key;
      inspection.detail = display_path(env, *standing.old_key);
    } else {
      inspection.outdated = standing.outdated;
    }
  }
  return out;
}

}  // namespace

bool is_outdated(const std::vector<FilePlan>& plan) {
  for (const auto& file : plan) {
    const auto document = load_document(file.path, file.format);
    if (file_outdated(document ? &*document : nullptr, file)) return true;
  }
  return false;
}

ToolInspection tool_status(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                           const Rules& rules, const StatusInput& in, Logger& logger, StatusMemo* memo) {
  ToolInspection inspection = compute_tool_status(env, tool, records_dir, rules, in, memo);
  log_event(logger, "INFO", "tool_detected", tool_detected_fields(inspection));
  return inspection;
}

ToolInspection compute_tool_status(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                                   const Rules& rules, const StatusInput& in, StatusMemo* memo) {
  FileSnapshot snapshot;
  ToolInspection inspection;
  if (memo && tool_kind(tool) == ToolKind::write) {
    StatusInputs inputs{env, std::string(tool), records_dir, tool_config_files(env, tool),
                        running_version_blocked(rules, tool), in};
    if (auto seen = memo->find(tool); seen && seen->inputs == inputs && snapshot_matches(snapshot, *seen)) {
      inspection = seen->result;
      inspection.installed = is_tool_installed(env, tool);
    } else {
      Computed computed = compute(env, tool, records_dir, rules, in, snapshot);
      inspection = std::move(computed.inspection);
      if (computed.from_snapshot) {
        memo->store(std::make_shared<const StatusMemoEntry>(
            StatusMemoEntry{std::move(inputs), snapshot.reads(), inspection}));
      } else {
        memo->forget(tool);
      }
    }
  } else {
    inspection = compute(env, tool, records_dir, rules, in, snapshot).inspection;
  }
  return inspection;
}

LogFields tool_detected_fields(const ToolInspection& inspection) {
  std::string status = inspection.flag ? tool_flag_word(*inspection.flag) : inspection.outdated ? "outdated" : "normal";
  return {{"tool", inspection.id},
          {"installed", inspection.installed ? "true" : "false"},
          {"connected", inspection.connected ? "true" : "false"},
          {"status", std::move(status)}};
}

}  // namespace vc
