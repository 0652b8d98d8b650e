// The crash left by the previous run: a crash marker in the data folder is reported
// once, then deleted when that report task has ended.
#pragma once

#include <filesystem>
#include <optional>

#include "core/api/report.hpp"
#include "lib/app.hpp"
#include "platform/runtime/runtime.hpp"

namespace vc {

// When `marker` is a regular file (a symbolic link followed), sends the report
// error/crash/panic without a key and starts the follow-up. Returns the follow-up's
// task (callers may drop it); none when nothing was started.
std::optional<TaskHandle> check_crash_marker(const App& app, const std::filesystem::path& marker);
std::optional<TaskHandle> check_crash_marker(const ReportContext& ctx, const std::filesystem::path& marker);

// Waits until the report task has ended, whatever its outcome, then deletes the marker.
void crash_marker_followup(const std::filesystem::path& marker, const TaskHandle& report);

}  // namespace vc
