#include "lib/commands/balance.hpp"

#include "core/api/balance.hpp"

namespace vc {

CommandOutcome run_balance(App& app, const KeyReader& read_key, std::chrono::milliseconds timeout) {
  auto key = require_key(read_key());
  if (!key) return reject(key.error());
  auto balance = fetch_balance(app.api, *key, timeout);
  if (!balance) return reject(Problem::api(balance.error()));
  return balance_to_json(*balance);
}

CommandOutcome cmd_balance(CommandContext& ctx) { return run_balance(ctx.app, stored_key_reader(ctx.app)); }

}  // namespace vc
