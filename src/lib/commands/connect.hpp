// Command connect {tool, model, updateModel?}: points a writable tool at the service
// with a usable model, or refreshes its models. Replies null, or rejects with refused,
// blocked, keychain, noKey or the file problem.
#pragma once

#include <string_view>

#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

CommandOutcome cmd_connect(CommandContext& ctx);

CommandOutcome run_connect(App& app, std::string_view tool, const std::string& model, bool update_model,
                           const KeyReader& read_key);

}  // namespace vc
