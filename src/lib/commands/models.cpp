#include "lib/commands/models.hpp"

#include "core/api/model_list.hpp"
#include "core/api/tool_models.hpp"
#include "lib/model_cache.hpp"
#include "lib/rules_access.hpp"

namespace vc {

CommandOutcome run_models(App& app, const KeyReader& read_key, std::chrono::milliseconds timeout) {
  auto key = require_key(read_key());
  if (!key) return reject(key.error());
  auto ids = fetch_model_ids(app.api, *key, timeout);
  if (!ids) return reject(Problem::api(ids.error()));  // the cache keeps its list
  replace_model_ids(app, *ids);
  // One list and one rules snapshot for all seven tools, so a concurrent refresh or
  // rules replacement cannot mix two states in one reply.
  return models_reply(*ids, current_rules(app));
}

CommandOutcome cmd_models(CommandContext& ctx) { return run_models(ctx.app, stored_key_reader(ctx.app)); }

}  // namespace vc
