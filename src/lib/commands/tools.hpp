// Command tools (no arguments): the status of all ten tools, in catalogue order, as an
// array of ToolState objects. It takes no engine lock: every write it may meet replaces
// a file whole by rename, so it reads the old or the new content, never a mixture.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/rules/rules.hpp"
#include "core/tools/tool_inspection.hpp"
#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_tools(CommandContext& ctx);

// Never fails: a keychain failure only skips the outdated test.
Json run_tools(App& app, const KeyReader& read_key);

// One tool's status with the tool's usable models of the moment; writes its
// tool_detected line.
ToolInspection tool_status(App& app, std::string_view tool, const Rules& rules,
                           const std::optional<std::string>& key);

// One tool's inspection with the application's folders (no outdated test, no log line).
ToolInspection inspect_tool(App& app, std::string_view tool, const Rules& rules);

}  // namespace vc
