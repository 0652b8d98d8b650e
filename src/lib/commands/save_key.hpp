// Command save_key {input}: cleans the pasted key, stores it and re-applies it to every
// connected tool, all under the engine lock. Replies the tools that did not take it;
// rejects with blocked, api bad or keychain.
#pragma once

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_save_key(CommandContext& ctx);

CommandOutcome run_save_key(App& app, std::string_view input);

}  // namespace vc
