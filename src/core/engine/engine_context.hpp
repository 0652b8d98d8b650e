// What the engine and restore need of the application state, so they stay free of the
// shell: the data folder, the tools' folders, the log, the report sender and the
// service's request origin.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/api/report.hpp"
#include "core/diag/logger.hpp"
#include "core/diag/problem.hpp"
#include "core/tools/tool_env.hpp"

namespace vc {

struct EngineContext {
  std::filesystem::path data_dir;  // records and backups live here
  ToolEnv env;                     // env.home gives the display form of paths
  std::shared_ptr<Logger> logger;
  ReportContext report;
  std::string base;  // the service's request origin, as stored
};

// The file problem of a FileError: its path in display form, empty for record.
Problem file_problem(const std::filesystem::path& home, const FileError& error);

}  // namespace vc
