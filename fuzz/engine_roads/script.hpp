// An input as the simulation reads it: how the home looks before the application comes,
// then up to forty steps of the application, the user, the tools and the file system.
// Every byte string is a valid script, so every input the search makes is run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::roads {

inline constexpr std::size_t kMaxSteps = 40;
inline constexpr std::size_t kHeaderBytes = 5;
inline constexpr std::size_t kStepBytes = 4;

enum class Op : std::uint8_t {
  // The application, through its command bodies.
  connect, update_models, restore, restore_all, save_key, retry_key, remove_key, service_models, restart,
  // The user, in the tool's own format.
  own_key, drop_own_key, set_ours, ours_to_service_model, drop_ours, entry_rename, entry_duplicate,
  entry_reorder, entry_add, entry_drop, comment, trailing_comma, line_ends, bom,
  // The tool.
  tool_rewrite,
  // The file system.
  remove_file, thing_in_place, read_only, move_folder, relocate, stow, repoint, dotfiles_away, hard_link,
  lookalike, copy_data, edit_record,
  count
};

struct Step {
  Op op = Op::restart;
  std::uint8_t tool = 0;  // 0..6, in the catalogue's order
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};

struct World {
  std::uint8_t existing = 0;  // tools whose files the user has before the application comes
  bool opencode_jsonc = false;
  std::uint8_t variant = 0;   // which of the user's own settings collide with ours
  std::uint8_t style = 0;     // how the user writes files
  std::uint16_t models = 0;   // the service's model list, a mask over the pool
  bool key_stored = true;
};

struct Script {
  World world;
  std::vector<Step> steps;
};

Script decode_script(const std::uint8_t* data, std::size_t size);

// The bytes of a script, the inverse of decode_script for scripts of whole steps.
std::string encode_script(const Script& script);

// An application step stops the application at its n-th file change when b says so.
bool stops(const Step& step);
unsigned stop_moment(const Step& step);

const char* op_name(Op op);
bool is_app_op(Op op);
// A connect, or its update of the models: the steps that write a tool's files anew.
bool connects(Op op);

}  // namespace vc::roads
