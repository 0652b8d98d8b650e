// Inspecting one tool: what the page's tools list, the diagnostics upload and the key
// re-application know of it. Inspection only reads; it writes no file, record or setting.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/diag/problem.hpp"
#include "core/rules/rules.hpp"
#include "core/tools/status_snapshot.hpp"
#include "core/tools/tool_env.hpp"
#include "core/tools/tool_inspection.hpp"

namespace vc {

// records_dir is the data folder that holds "records"; rules a copy of the current
// rules. At most one flag is set, by the first check that finds something:
//   no record:  mdm, blocked, parse (files that cannot be read are passed over), other
//   a record:   perm, io or parse of a recorded file, drift, then blocked
//   a record file that cannot be read or is not a record: record
// A connected tool's files are the recorded paths and its model the one its file names
// now (without the brand's "<key>/" prefix) when no flag was found, else the recorded one.
ToolInspection inspect_tool(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                            const Rules& rules);

// The same, reading the change record and a connected tool's files through the
// snapshot, which then holds every read a connected tool's result follows from.
ToolInspection inspect_tool(const ToolEnv& env, std::string_view tool, const std::filesystem::path& records_dir,
                            const Rules& rules, FileSnapshot& snapshot);

// Sets the flag, detail (the display path of the error's file) and line from a file error.
void file_error_flag(const ToolEnv& env, ToolInspection& inspection, const FileError& error);

}  // namespace vc
