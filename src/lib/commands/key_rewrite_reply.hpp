// The reply of save_key and retry_key: the tools that did not take the key.
#pragma once

#include <vector>

#include "core/engine/restore_summary.hpp"
#include "lib/command.hpp"

namespace vc {

// [{"tool": ..., "problem": {...}}, ...], [] when every tool took the key.
inline CommandOutcome tool_failures_reply(const std::vector<ToolFailure>& failures) {
  Json reply = Json::array();
  for (const auto& f : failures) reply.push_back(tool_failure_to_json(f));
  return reply;
}

}  // namespace vc
