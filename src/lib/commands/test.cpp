#include "lib/commands/test.hpp"

#include "core/diag/outcome.hpp"
#include "core/rules/writable_tools.hpp"
#include "lib/commands/text_arg.hpp"
#include "lib/rules_access.hpp"

namespace vc {
namespace {

Expected<void, Problem> attempt(App& app, std::string_view tool, std::string_view model, const KeyReader& read_key,
                                std::chrono::milliseconds timeout) {
  if (auto gate = ensure_version_allowed(app); !gate) return gate;
  auto key = require_key(read_key());
  if (!key) return Unexpected(key.error());
  if (auto sent = send_connection_test(app.api, *key, tool, model, timeout); !sent)
    return Unexpected(Problem::api(sent.error()));
  return {};
}

}  // namespace

LogFields connection_test_log_fields(std::string_view tool, std::string_view model, std::string_view result,
                                     std::chrono::milliseconds elapsed) {
  return {{"tool", std::string(tool)},
          {"model", std::string(model)},
          {"result", std::string(result)},
          {"elapsed_ms", std::to_string(elapsed.count())}};
}

CommandOutcome run_test(App& app, std::string_view tool, std::string_view model, const KeyReader& read_key,
                        std::chrono::milliseconds timeout) {
  // A tool outside the seven is refused before anything is measured, logged or reported.
  if (auto writable = ensure_writable_tool(tool); !writable) return reject(writable.error());

  const auto start = std::chrono::steady_clock::now();
  const auto outcome = attempt(app, tool, model, read_key, timeout);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  if (outcome) {
    log_event(*app.logger, "INFO", "connection_test", connection_test_log_fields(tool, model, "ok", elapsed));
    return Json(nullptr);
  }
  const Problem& problem = outcome.error();
  log_event(*app.logger, "ERROR", "connection_test",
            connection_test_log_fields(tool, model, problem_log_name(problem), elapsed));
  report_tool_error(report_context(app), "test", tool, connection_test_report_code(problem));
  return reject(problem);
}

CommandOutcome cmd_test(CommandContext& ctx) {
  const std::string tool = text_arg(ctx.args, "tool");
  const std::string model = text_arg(ctx.args, "model");
  return run_test(ctx.app, tool, model, stored_key_reader(ctx.app));
}

}  // namespace vc
