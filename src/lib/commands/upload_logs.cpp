#include "lib/commands/upload_logs.hpp"

#include "core/api/install_id.hpp"
#include "core/api/log_tail.hpp"
#include "core/api/upload_environment.hpp"
#include "lib/commands/tools.hpp"
#include "lib/rules_access.hpp"

namespace vc {
namespace {

// Stored before any other work, so every attempt that passes holds back the next one.
bool pass_gate(App& app, const std::function<MonotonicTime()>& clock) {
  std::lock_guard lock(app.last_upload.lock);
  const MonotonicTime now = clock();
  if (!upload_gate_open(app.last_upload.value, now)) return false;
  app.last_upload.value = now;
  return true;
}

// The environment line goes in, then both files are read, with no other line between.
Expected<std::string, std::error_code> log_snapshot(Logger& logger, const std::string& environment_line) {
  std::lock_guard lock(logger.lock);
  (void)append_log_line(logger, environment_line);
  return read_log_tails(logger.log_dir);
}

Expected<Uuid, std::error_code> install_id(Reporter& reporter) {
  std::lock_guard lock(reporter.lock);
  return load_or_create_install_id(reporter.state, reporter.data_dir);
}

Expected<std::string, UploadFailure> upload(App& app, const UploadSettings& settings) {
  if (!pass_gate(app, settings.clock)) return Unexpected(UploadFailure::tooMany);

  const std::string line =
      format_log_line(*app.logger, "INFO", "upload_environment", upload_environment_fields(settings.tool_state));
  auto bytes = log_snapshot(*app.logger, line);
  if (!bytes) return Unexpected(UploadFailure::server);
  std::string text = upload_log_text(std::move(*bytes));

  const auto id = install_id(*app.reporter);
  if (!id) return Unexpected(UploadFailure::server);

  // No stored key, or a keyring that cannot be read: the upload goes without it.
  std::optional<std::string> key;
  if (auto stored = cached_api_key(*app.key_cache); stored && *stored) key = std::move(**stored);

  std::string body = upload_body(*id, text);
  return post_log_upload(app.api, std::move(body), key, settings.timeout);
}

}  // namespace

std::function<std::string(std::string_view)> inspected_tool_states(App& app) {
  // One rules snapshot for all ten tools.
  return [&app, rules = current_rules(app)](std::string_view tool) {
    const ToolInspection inspection = inspect_tool(app, tool, rules);
    std::optional<std::string> flag;
    if (inspection.flag) flag = tool_flag_word(*inspection.flag);
    return upload_tool_state(flag, inspection.connected, inspection.installed);
  };
}

CommandOutcome run_upload_logs(App& app, const UploadSettings& settings) {
  auto code = upload(app, settings);
  // Nothing about the outcome is logged or reported.
  if (!code) return reject_text(upload_failure_text(code.error()));
  return Json(std::move(*code));
}

CommandOutcome cmd_upload_logs(CommandContext& ctx) {
  UploadSettings settings;
  settings.tool_state = inspected_tool_states(ctx.app);
  return run_upload_logs(ctx.app, settings);
}

}  // namespace vc
