#include "lib/commands/remove_key.hpp"

#include "core/diag/outcome.hpp"
#include "core/engine/restore_tool.hpp"
#include "lib/engine_access.hpp"
#include "lib/model_cache.hpp"

namespace vc {

CommandOutcome run_remove_key(App& app) { return run_remove_key(app, delete_stored_key); }

CommandOutcome run_remove_key(App& app, const KeyEraser& erase) {
  std::lock_guard engine(app.engine_lock);
  const RestoreSummary summary = restore_all_tools(engine_context(app));
  if (!summary.failed.empty()) {
    // A tool still points at the service with this key: the key stays.
    log_event(*app.logger, "ERROR", "key_remove", {{"result", "restore_failed"}});
    return restore_summary_to_json(summary);
  }
  if (!erase()) {
    log_outcome(*app.logger, "key_remove", {}, Problem::keychain());
    return reject(Problem::keychain());  // the restores already done stay done
  }
  forget_cached_key(*app.key_cache);
  log_outcome(*app.logger, "key_remove", {}, std::nullopt);
  clear_model_ids(app);
  return restore_summary_to_json(summary);
}

CommandOutcome cmd_remove_key(CommandContext& ctx) { return run_remove_key(ctx.app); }

}  // namespace vc
