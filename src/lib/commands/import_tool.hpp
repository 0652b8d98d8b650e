// Command import_tool {tool}: hands the service's base URL and the stored key to Cherry
// Studio through its import link, opened by the system. Writes no file and takes no
// engine lock. Replies null when the system took the link; rejects with refused,
// blocked, keychain or noKey.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "lib/command.hpp"
#include "lib/commands/stored_key.hpp"

namespace vc {

// Opens a link with the system's URL opener; false when nothing took it.
using LinkOpener = std::function<bool(const std::string& link)>;

CommandOutcome cmd_import_tool(CommandContext& ctx);

CommandOutcome run_import_tool(App& app, std::string_view tool, const KeyReader& read_key, const LinkOpener& open);

}  // namespace vc
