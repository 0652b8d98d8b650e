#include "core/rules/writable_tools.hpp"

#include <algorithm>

namespace vc {

bool is_writable_tool(std::string_view tool) {
  return std::find(kWritableTools.begin(), kWritableTools.end(), tool) != kWritableTools.end();
}

Expected<void, Problem> ensure_writable_tool(std::string_view tool) {
  if (is_writable_tool(tool)) return {};
  return Unexpected(Problem::refused());
}

}  // namespace vc
