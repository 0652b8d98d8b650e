// The oracle's own table of the seven tools the application writes: where each keeps its
// files, in which format, and which of their values are the service's. Taken from the
// tools' documented layout and the plans, never from the application's code, so that a
// fault there cannot hide itself.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc/config_format.hpp"
#include "engine_roads/value_path.hpp"

namespace vc::roads {

inline constexpr std::array<std::string_view, 7> kTools = {"cc", "cx", "oc", "cd", "km", "gm", "wb"};
inline constexpr std::size_t kToolCount = kTools.size();

// The folders the user may point the application at through the environment.
struct Overrides {
  std::optional<std::filesystem::path> claude_config_dir;     // cc
  std::optional<std::filesystem::path> codex_home;            // cx
  std::optional<std::filesystem::path> xdg_config_home;       // oc
  std::optional<std::filesystem::path> claude_user_data_dir;  // cd
  std::optional<std::filesystem::path> kimi_code_home;        // km
};

struct ToolFile {
  std::filesystem::path path;
  ConfigFormat format;
};

// The folder that holds the tool's files: what the user moves, links or relocates.
std::filesystem::path tool_folder(const std::filesystem::path& home, const Overrides& o, std::size_t tool);

// The tool's files in catalogue order, as the tool finds them now.
std::vector<ToolFile> tool_files(const std::filesystem::path& home, const Overrides& o, std::size_t tool);

// The override of a tool, when it has one.
std::optional<std::filesystem::path>* tool_override(Overrides& o, std::size_t tool);

// What a value of the service's is.
enum class Role {
  key,       // holds the key
  address,   // holds the service's origin (with a path after it, maybe)
  model,     // names a model of the service's
  follow,    // a key that follows the chosen model
  constant,  // a fixed value of ours
  entries,   // a list or table we write whole, beside entries of the tool's own
};

// How a follow key names a model: by its id, or by the brand key, a slash and the id.
enum class Naming { none, bare, branded };

struct OurValue {
  std::size_t file;  // in catalogue order
  ValuePath path;
  Role role;
  Naming naming = Naming::none;
};

const std::vector<OurValue>& our_values(std::size_t tool);

// Whether an entry of a list or table we write whole is one of ours: a member named by
// our brand key (a provider, a model table), or an element that holds our key, address,
// entry id or a model id under our name.
bool is_our_entry(const Json& value, std::string_view member_name);

// The brand's key, name and Claude Desktop entry id, as the catalogue fixes them.
const std::string& brand_key();
const std::string& brand_name();
const std::string& claude_entry_id();

}  // namespace vc::roads
