// The change record of a tool: what the application planned for each of its files, what
// it found there first and what it put there, so later runs can tell the application's
// values from the user's and find the backups again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/config_format.hpp"
#include "core/doc/key_path.hpp"
#include "platform/base/expected.hpp"

namespace vc {

struct Field {
  KeyPath path;
  Json before;                          // what the key held first; null: it was absent
  std::optional<std::string> ours;      // fingerprint of our value; none: we removed the key
  std::vector<KeyPath> created_parents; // parents our first write created, shortest first
  // For an object or array we wrote: the fingerprints of its entries (entry_fingerprints),
  // so restore can take out ours one by one. None for other values, for a removal, and
  // in records written before entries were kept.
  std::optional<Json> ours_entries;
  // The fingerprint of an earlier run's value of ours that the file held when this run's
  // record was written, while this run's write is not known to have landed: a run
  // stopped between its record and the file leaves that value, which is ours all the
  // same. None once the write landed, and in records of earlier builds.
  std::optional<std::string> earlier_ours;
  bool operator==(const Field&) const = default;
};

struct FileRecord {
  std::filesystem::path path;                  // absolute, as the plan gave it
  ConfigFormat format = ConfigFormat::json;
  bool existed = false;                        // before our first change
  std::optional<std::filesystem::path> backup; // copy made before our first change
  std::string after;   // sha256_hex of the bytes we last wrote; empty: found changed by someone else
  std::vector<Field> fields;
  // The file the write went to, every link on `path` resolved, when that is not `path`
  // (the file, or a folder of its path, is a link): a link re-pointed since leads
  // elsewhere, and restore works on this file. None in records of earlier builds.
  std::optional<std::filesystem::path> target;
  // The folders above `path` that our first write of the file created, outermost first;
  // restore takes them away again once they are empty. Empty in records of earlier builds.
  std::vector<std::filesystem::path> created_folders;
  // sha256_hex of the bytes an earlier run wrote, when the file held exactly them as this
  // run's record was written and this run's write is not known to have landed (see
  // Field::earlier_ours). Empty otherwise, and in records of earlier builds.
  std::string earlier_after;
  bool operator==(const FileRecord&) const = default;
};

struct Record {
  std::string tool;
  std::string model;
  std::vector<FileRecord> files;  // in the order of the tool's plan
  bool operator==(const Record&) const = default;
};

// dir/records/<tool>.json; callers pass the data folder.
std::filesystem::path record_path(const std::filesystem::path& dir, std::string_view tool);

// None when the tool has no record file. A record file that is not exactly a record
// of this tool (see parse_tool_record) gives the kind record; an unreadable one
// permission or io.
Expected<std::optional<Record>, FileError> load_record(const std::filesystem::path& dir,
                                                       std::string_view tool);

// Replaces the record file whole. The data folder is created when missing and set to
// mode 0700 each time; the records folder is created with the default mode.
Expected<void, FileError> write_change_record(const std::filesystem::path& dir, const Record& record);

}  // namespace vc
