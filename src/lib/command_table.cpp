#include "lib/command_table.hpp"

#include "lib/commands/balance.hpp"
#include "lib/commands/boot.hpp"
#include "lib/commands/check_key.hpp"
#include "lib/commands/check_update.hpp"
#include "lib/commands/connect.hpp"
#include "lib/commands/import_tool.hpp"
#include "lib/commands/install_update.hpp"
#include "lib/commands/log_ui_error.hpp"
#include "lib/commands/models.hpp"
#include "lib/commands/open.hpp"
#include "lib/commands/remove_key.hpp"
#include "lib/commands/report.hpp"
#include "lib/commands/restart.hpp"
#include "lib/commands/restore.hpp"
#include "lib/commands/restore_all.hpp"
#include "lib/commands/retry_key.hpp"
#include "lib/commands/save_key.hpp"
#include "lib/commands/test.hpp"
#include "lib/commands/tools.hpp"
#include "lib/commands/track.hpp"
#include "lib/commands/upload_logs.hpp"

namespace vc {
namespace {

using shell::ArgSpec;
using shell::ArgType;

ArgSpec text(const char* name) { return ArgSpec{name, ArgType::string, false}; }

}  // namespace

const std::vector<CommandEntry>& command_table() {
  static const std::vector<CommandEntry> table = {
      {"boot", {}, cmd_boot},
      {"tools", {}, cmd_tools},
      {"models", {}, cmd_models},
      {"balance", {}, cmd_balance},
      {"check_key", {text("input")}, cmd_check_key},
      {"save_key", {text("input")}, cmd_save_key},
      {"retry_key", {}, cmd_retry_key},
      {"remove_key", {}, cmd_remove_key},
      {"test", {text("tool"), text("model")}, cmd_test},
      {"connect", {text("tool"), text("model"), ArgSpec{"updateModel", ArgType::boolean, true}}, cmd_connect},
      {"restore", {text("tool")}, cmd_restore},
      {"restore_all", {}, cmd_restore_all},
      {"import_tool", {text("tool")}, cmd_import_tool},
      {"open", {text("page"), text("lang")}, cmd_open},
      {"track", {text("name"), text("anonymous"), text("detail")}, cmd_track},
      {"report", {text("event"), text("kind"), text("code")}, cmd_report},
      {"log_ui_error", {text("message"), text("stack")}, cmd_log_ui_error},
      {"upload_logs", {}, cmd_upload_logs},
      {"restart", {}, cmd_restart},
      {"check_update", {}, cmd_check_update},
      {"install_update", {}, cmd_install_update},
  };
  return table;
}

const CommandEntry* find_command(const std::string& name) {
  for (const auto& entry : command_table())
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace vc
