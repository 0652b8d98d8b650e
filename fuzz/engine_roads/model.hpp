// The oracle's picture of the home: for every file that is or was a tool's file, what
// the user expects it to hold; for every tool, what the application has done to it and
// which roads it went through since. It is kept from the steps the simulation takes
// and what it sees on disk, never from the application's records or plans.
#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/doc/config_format.hpp"
#include "engine_roads/file_writer.hpp"
#include "engine_roads/home_scan.hpp"
#include "engine_roads/tools.hpp"
#include "engine_roads/value_path.hpp"
#include "lib/app.hpp"

namespace vc::roads {

// A value of ours the user changed since the application last wrote the file: restore
// leaves it and must say so, unless it is back to what it was before.
struct KeptChange {
  ValuePath path;
  std::optional<Json> now;     // what the user set (none: removed)
  std::optional<Json> before;  // what restore would otherwise have put back
};

// What the user expects of one real file.
struct FileView {
  std::filesystem::path real;  // no link on the way
  std::size_t tool = 0;
  std::size_t file = 0;
  ConfigFormat format = ConfigFormat::json;
  std::optional<Json> value;  // the user's own value; none: the user has no file here
  // The bytes restore must give back, known while only the application changed the file
  // since its first write (inner none: no file).
  std::optional<std::optional<std::string>> exact;
  std::vector<Mark> marks;
  std::vector<ValuePath> open;         // values the user left open: either outcome is theirs
  std::vector<ValuePath> loose;        // whole values of ours the user edited: theirs stays, ours may
  std::vector<ValuePath> unordered;    // lists whose order the user cannot foresee
  std::vector<ValuePath> follow_ours;  // follow keys set to another of the service's models
  std::vector<KeptChange> kept;
  bool dirty = false;    // the application wrote it since its tool's last restore
  bool linked = false;   // reached through a link when the application wrote it
  bool away = false;     // the user moved it out of the tool's reach (no link left behind)
};

enum class Connected { no, yes, unsure };

struct ToolState {
  Connected connected = Connected::no;
  std::set<std::string> roads;  // roads taken since the last restore: tags of findings
  std::vector<std::filesystem::path> written_paths;  // the tool's paths at its connects
};

struct Model {
  std::filesystem::path home;
  std::filesystem::path data_dir;
  std::filesystem::path logs_dir;
  Overrides overrides;
  std::deque<FileView> views;  // a deque: views handed out stay where they are
  std::array<ToolState, kToolCount> tools;
  std::optional<std::string> stored_key;  // the system's key store, as the simulation keeps it
  std::vector<std::string> keys_ever;
  std::uint16_t service_mask = 0;
  std::set<std::filesystem::path> app_made;     // temporaries a stopped operation left
  std::set<std::filesystem::path> app_folders;  // folders the application made for a tool's files
  std::set<std::filesystem::path> lookalikes;  // the user's files named like temporaries
  Scan scan;                                   // the home after the last step
  int next_mark = 0;
  std::shared_ptr<App> app;
};

// The view of the real file, made from what is on disk when there is none yet.
FileView& view_at(Model& model, const std::filesystem::path& real, std::size_t tool, std::size_t file,
                  ConfigFormat format);
FileView* find_view(Model& model, const std::filesystem::path& real);

// After the user moved `from` to `to`: every path the model keeps under it moves along.
void move_paths(Model& model, const std::filesystem::path& from, const std::filesystem::path& to);

// The bytes of a regular file in the last scan, or none.
std::optional<std::string> scanned_bytes(const Scan& scan, const std::filesystem::path& path);

// The view from a file's bytes as they stand (inner none: no file).
void view_from_bytes(FileView& view, const std::optional<std::string>& bytes);

// Whether `path` is `folder` or lies under it, component by component.
bool path_under(const std::filesystem::path& path, const std::filesystem::path& folder);

// The path under the home, for messages: "~/.claude/settings.json".
std::string home_text(const Model& model, const std::filesystem::path& path);

}  // namespace vc::roads
