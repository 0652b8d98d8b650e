#include "core/tools/tool_inspection.hpp"

namespace vc {

const char* tool_flag_word(ToolFlag flag) {
  switch (flag) {
    case ToolFlag::mdm: return "mdm";
    case ToolFlag::drift: return "drift";
    case ToolFlag::blocked: return "blocked";
    case ToolFlag::other: return "other";
    case ToolFlag::record: return "record";
    case ToolFlag::perm: return "perm";
    case ToolFlag::race: return "race";
    case ToolFlag::io: return "io";
    case ToolFlag::parse: return "parse";
    case ToolFlag::old_key: return "old_key";
  }
  return "io";
}

}  // namespace vc
