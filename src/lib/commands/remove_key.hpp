// Command remove_key: restores every tool, then deletes the stored key, under the engine
// lock. The key stays while any tool failed to restore. Replies the restore summary;
// rejects with keychain when the item cannot be deleted.
#pragma once

#include <functional>

#include "core/keys/key_store.hpp"
#include "lib/command.hpp"

namespace vc {

// Deletes the stored key (a missing one counts as deleted); a simulation without a
// keyring passes one of its own.
using KeyEraser = std::function<Expected<void, KeychainFailure>()>;

CommandOutcome cmd_remove_key(CommandContext& ctx);

CommandOutcome run_remove_key(App& app);
CommandOutcome run_remove_key(App& app, const KeyEraser& erase);

}  // namespace vc
