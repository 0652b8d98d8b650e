#pragma once

#include "lib/command.hpp"

namespace vc {

// Everything the page needs at start: the stored key's mask, whether the keychain
// failed, and the product's identity.
CommandOutcome cmd_boot(CommandContext& ctx);
Json boot_reply(App& app);

}  // namespace vc
