#include "lib/commands/check_key.hpp"

#include "core/api/model_list.hpp"
#include "core/keys/key_format.hpp"
#include "core/keys/normalize_key.hpp"
#include "lib/commands/text_arg.hpp"

namespace vc {
namespace {

Expected<void, ApiFailure> prove_key(App& app, std::string_view input, std::chrono::milliseconds timeout) {
  const std::string key = normalize_key(input);
  // Bad pasted text never reaches the network.
  if (!key_format_ok(key)) return Unexpected(ApiFailure::bad);
  auto ids = fetch_model_ids(app.api, key, timeout);
  if (!ids) return Unexpected(ids.error());
  return {};  // the ids are not kept: nothing of a checked key outlives the check
}

}  // namespace

CommandOutcome run_check_key(App& app, std::string_view input, std::chrono::milliseconds timeout) {
  const auto proved = prove_key(app, input, timeout);
  if (proved) {
    log_event(*app.logger, "INFO", "key_check", {{"result", "ok"}});
    return Json(nullptr);
  }
  const std::string code = api_failure_code(proved.error());
  log_event(*app.logger, "ERROR", "key_check", {{"result", code}});
  // Authorised with the stored key, if any: never with the key being checked.
  (void)report_event(report_context(app), "error", "key_check", code, std::nullopt);
  return reject(Problem::api(proved.error()));
}

CommandOutcome cmd_check_key(CommandContext& ctx) { return run_check_key(ctx.app, text_arg(ctx.args, "input")); }

}  // namespace vc
