// The configuration engine: points one tool at the service by editing its files,
// backed up and recorded first, written atomically, put back when a write fails.
// Callers hold the engine lock, have checked the tool and fetched the key, and choose
// the model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/document.hpp"
#include "core/doc/key_path.hpp"
#include "core/engine/engine_context.hpp"
#include "platform/base/expected.hpp"

namespace vc {

struct ToolOperation {
  std::string_view operation;  // "connect", "update_models" or "rewrite_key": the logged name
  std::string_view tool;
  std::string model;
  std::vector<std::string> usable;  // the tool's usable model ids, in their order
  std::string key;
};

// Plans, restores files whose paths moved since the last record, edits and checks
// every file, backs up files touched for the first time, writes the record and then
// the files. When the file writes fail, every file that still holds values of ours
// stays named by the record; at the end, backups no record names are removed. Logs
// config_file lines and the outcome (event = the operation, fields tool and model).
// The only problem is the file problem.
Expected<void, Problem> run_tool_operation(const EngineContext& ctx, const ToolOperation& op);

// The proper prefixes of `path`, shortest first, that lead nowhere in the document:
// the parents a set at `path` would create.
std::vector<KeyPath> key_prefixes(const Document& document, const KeyPath& path);

}  // namespace vc
