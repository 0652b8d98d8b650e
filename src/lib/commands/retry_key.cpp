#include "lib/commands/retry_key.hpp"

#include "lib/commands/key_rewrite_reply.hpp"
#include "lib/rewrite_key_for_tools.hpp"
#include "lib/rules_access.hpp"

namespace vc {

CommandOutcome run_retry_key(App& app, const KeyReader& read_key) {
  std::lock_guard engine(app.engine_lock);
  if (auto gate = ensure_version_allowed(app); !gate) return reject(gate.error());
  auto key = require_key(read_key());
  if (!key) return reject(key.error());
  return tool_failures_reply(rewrite_key_for_tools(app, *key));
}

CommandOutcome cmd_retry_key(CommandContext& ctx) { return run_retry_key(ctx.app, stored_key_reader(ctx.app)); }

}  // namespace vc
