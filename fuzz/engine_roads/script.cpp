/*
 * Translates between bytes and scripts, and sorts operations into groups. Five header bytes
 * describe the world and each step takes four more; values out of range are wrapped or masked, so
 * no input is refused. The order of the Op enumerators carries meaning here: decoding casts
 * numbers to them and is_app_op compares positions.
 */
#include "engine_roads/script.hpp"

namespace vc::roads {

Script decode_script(const std::uint8_t* data, std::size_t size) {
  Script script;
  // Header bytes past the end read as zero, so even an empty input gives a world.
  auto byte = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
  World& w = script.world;
  w.existing = byte(0) & 0x7f;
  w.opencode_jsonc = (byte(0) & 0x80) != 0;
  w.variant = byte(1);
  w.style = byte(2);
  // A ten-bit mask, low byte first: bytes 0x05 and 0x02 give 0x205, which is bits 0, 2 and 9.
  w.models = static_cast<std::uint16_t>(byte(3) | ((byte(4) & 0x3) << 8));
  // The bit is inverted, so a zero byte means a key is stored.
  w.key_stored = (byte(4) & 0x4) == 0;
  // An incomplete last step is dropped: 12 bytes hold the header and one step, with three bytes
  // ignored. Bytes beyond the fortieth step are ignored too.
  for (std::size_t at = kHeaderBytes; at + kStepBytes <= size && script.steps.size() < kMaxSteps; at += kStepBytes) {
    Step s;
    // There are 36 operations, so byte 38 becomes 2, restore. Adding or reordering enumerators
    // changes what saved inputs do.
    s.op = static_cast<Op>(data[at] % static_cast<std::uint8_t>(Op::count));
    s.tool = static_cast<std::uint8_t>(data[at + 1] % 7);
    s.a = data[at + 2];
    s.b = data[at + 3];
    script.steps.push_back(s);
  }
  return script;
}

// The bytes may differ from those first decoded, though they decode to the same script: an
// operation byte of 200 was reduced to 20 and is written as 20.
std::string encode_script(const Script& script) {
  const World& w = script.world;
  std::string bytes;
  bytes += static_cast<char>(w.existing | (w.opencode_jsonc ? 0x80 : 0));
  bytes += static_cast<char>(w.variant);
  bytes += static_cast<char>(w.style);
  bytes += static_cast<char>(w.models & 0xff);
  bytes += static_cast<char>(((w.models >> 8) & 0x3) | (w.key_stored ? 0 : 0x4));
  for (const Step& s : script.steps) {
    bytes += static_cast<char>(s.op);
    bytes += static_cast<char>(s.tool);
    bytes += static_cast<char>(s.a);
    bytes += static_cast<char>(s.b);
  }
  return bytes;
}

// Covers connect to remove_key by position. service_models and restart come later in the enum and
// are not included.
bool is_app_op(Op op) { return op <= Op::remove_key; }

bool connects(Op op) { return op == Op::connect || op == Op::update_models; }

// Both top bits of b set, which is 64 of its 256 values; the low six bits are left for the moment.
bool stops(const Step& step) { return is_app_op(step.op) && step.b >= 0xC0; }

// Counts from 1: b of 0xC0 gives 1 and 0xFF gives 64. It has meaning only when stops() is true.
unsigned stop_moment(const Step& step) { return (step.b & 0x3fu) + 1; }

const char* op_name(Op op) {
  switch (op) {
    case Op::connect: return "connect";
    case Op::update_models: return "update models";
    case Op::restore: return "restore";
    case Op::restore_all: return "restore all";
    case Op::save_key: return "save key";
    case Op::retry_key: return "retry key";
    case Op::remove_key: return "remove key";
    case Op::service_models: return "service models";
    case Op::restart: return "restart";
    case Op::own_key: return "own key";
    case Op::drop_own_key: return "drop own key";
    case Op::set_ours: return "set ours";
    case Op::ours_to_service_model: return "ours to a service model";
    case Op::drop_ours: return "drop ours";
    case Op::entry_rename: return "rename entry";
    case Op::entry_duplicate: return "duplicate entry";
    case Op::entry_reorder: return "reorder entries";
    case Op::entry_add: return "add entry";
    case Op::entry_drop: return "drop entry";
    case Op::comment: return "comment";
    case Op::trailing_comma: return "trailing comma";
    case Op::line_ends: return "line ends";
    case Op::bom: return "byte-order mark";
    case Op::tool_rewrite: return "tool rewrite";
    case Op::remove_file: return "remove file";
    case Op::thing_in_place: return "folder or FIFO in place";
    case Op::read_only: return "read-only";
    case Op::move_folder: return "move folder";
    case Op::relocate: return "relocate";
    case Op::stow: return "stow";
    case Op::repoint: return "re-point link";
    case Op::dotfiles_away: return "dotfiles away";
    case Op::hard_link: return "hard link";
    case Op::lookalike: return "look-alike file";
    case Op::copy_data: return "copy data folder";
    case Op::edit_record: return "edit record";
    case Op::count: break;
  }
  return "?";
}

}  // namespace vc::roads
