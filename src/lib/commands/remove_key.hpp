// Command remove_key: restores every tool, then deletes the stored key, under the engine
// lock. The key stays while any tool failed to restore. Replies the restore summary;
// rejects with keychain when the item cannot be deleted.
#pragma once

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_remove_key(CommandContext& ctx);

CommandOutcome run_remove_key(App& app);

}  // namespace vc
