// Command retry_key: re-applies the stored key, unchanged, to every connected tool after
// a partial failure. Replies the tools that still did not take it; rejects with
// blocked, keychain or noKey. Writes no log line of its own.
#pragma once

#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_retry_key(CommandContext& ctx);

CommandOutcome run_retry_key(App& app, const KeyReader& read_key);

}  // namespace vc
