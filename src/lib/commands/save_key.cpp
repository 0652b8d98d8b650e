#include "lib/commands/save_key.hpp"

#include "core/diag/outcome.hpp"
#include "core/keys/key_format.hpp"
#include "core/keys/normalize_key.hpp"
#include "lib/commands/key_rewrite_reply.hpp"
#include "lib/commands/text_arg.hpp"
#include "lib/rewrite_key_for_tools.hpp"
#include "lib/rules_access.hpp"

namespace vc {
namespace {

Expected<std::string, Problem> store_pasted_key(App& app, std::string_view input, const KeySaver& save) {
  if (auto gate = ensure_version_allowed(app); !gate) return Unexpected(gate.error());
  std::string key = normalize_key(input);
  if (!key_format_ok(key)) return Unexpected(Problem::api(ApiFailure::bad));
  if (!save(key)) return Unexpected(Problem::keychain());
  return key;
}

}  // namespace

CommandOutcome run_save_key(App& app, std::string_view input) {
  auto cache = app.key_cache;
  return run_save_key(app, input, [cache](const std::string& key) { return store_key(*cache, key); });
}

CommandOutcome run_save_key(App& app, std::string_view input, const KeySaver& save) {
  std::lock_guard engine(app.engine_lock);
  auto key = store_pasted_key(app, input, save);
  log_outcome(*app.logger, "key_save", {}, key ? std::nullopt : std::optional<Problem>(key.error()));
  // A refused key is not reported: nothing of it may leave the machine.
  if (!key) return reject(key.error());
  (void)report_event(report_context(app), "activated", "key_check", "ok", *key);
  return tool_failures_reply(rewrite_key_for_tools(app, *key));
}

CommandOutcome cmd_save_key(CommandContext& ctx) { return run_save_key(ctx.app, text_arg(ctx.args, "input")); }

}  // namespace vc
