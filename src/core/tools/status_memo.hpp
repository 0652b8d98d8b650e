// The last status computed for each tool, with everything it was computed from: the
// inputs and the bytes of every file it read. A later call that finds the same inputs
// and reads the same bytes answers the same status without parsing anything again.
// Only results that follow from those alone are kept: a connected tool's, and a record
// that could not be read. Files are compared by their bytes, never by times or sizes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/status_snapshot.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "core/tools/tool_env.hpp"
#include "core/tools/tool_inspection.hpp"
#include "core/tools/tool_status.hpp"

namespace vc {

// What a tool's status depends on besides the files it reads.
struct StatusInputs {
  ToolEnv env;
  std::string tool;
  std::filesystem::path records_dir;
  std::vector<ConfigFile> catalogue;  // the tool's files now (OpenCode's choice depends on the disk)
  bool blocked = false;
  StatusInput in;
  bool operator==(const StatusInputs&) const = default;
};

struct StatusMemoEntry {
  StatusInputs inputs;
  std::vector<std::shared_ptr<const FileRead>> reads;  // in the order they were made
  ToolInspection result;                               // installed is always looked at afresh
};

class StatusMemo {
 public:
  std::shared_ptr<const StatusMemoEntry> find(std::string_view tool);
  void store(std::shared_ptr<const StatusMemoEntry> entry);
  // Drops what was kept for the tool (its files' bytes with it).
  void forget(std::string_view tool);

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const StatusMemoEntry>, std::less<>> entries_;
};

// Whether every file the entry read still reads the same, checked in order up to the
// first that differs. Files that held bytes are compared in place, not kept.
bool snapshot_matches(FileSnapshot& snapshot, const StatusMemoEntry& entry);

}  // namespace vc
