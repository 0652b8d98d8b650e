#include "core/tools/plan_tool_config.hpp"

#include "core/tools/plan_claude_code.hpp"
#include "core/tools/plan_claude_desktop.hpp"
#include "core/tools/plan_codex.hpp"
#include "core/tools/plan_gemini_cli.hpp"
#include "core/tools/plan_kimi_code.hpp"
#include "core/tools/plan_opencode.hpp"
#include "core/tools/plan_workbuddy.hpp"

namespace vc {

std::vector<FilePlan> plan_tool_config(const ToolEnv& env, std::string_view tool, const PlanInput& in) {
  return plan_tool_config(env, tool, in, read_for_plan);
}

std::vector<FilePlan> plan_tool_config(const ToolEnv& env, std::string_view tool, const PlanInput& in,
                                       const PlanReader& read) {
  if (tool == "cc") return plan_claude_code(env, in);
  if (tool == "cx") return plan_codex(env, in);
  if (tool == "oc") return plan_opencode(env, in);
  if (tool == "km") return plan_kimi_code(env, in);
  if (tool == "gm") return plan_gemini_cli(env, in);
  if (tool == "wb") return plan_workbuddy(env, in, read);
  return plan_claude_desktop(env, in, read);
}

}  // namespace vc
