#include "core/tools/writable_tool.hpp"

#include "core/tools/tool_catalogue.hpp"

namespace vc {

Expected<void, Problem> ensure_writable_tool(std::string_view code) {
  if (is_writable_tool(code)) return {};
  return Unexpected(Problem::refused());
}

}  // namespace vc
