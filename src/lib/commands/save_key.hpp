// Command save_key {input}: cleans the pasted key, stores it and re-applies it to every
// connected tool, all under the engine lock. Replies the tools that did not take it;
// rejects with blocked, api bad or keychain.
#pragma once

#include <functional>
#include <string>

#include "core/keys/key_store.hpp"
#include "lib/command.hpp"

namespace vc {

// Puts the cleaned key where the key store keeps it (the system's secret store, then
// the cache); a simulation without a keyring passes one of its own.
using KeySaver = std::function<Expected<void, KeychainFailure>(const std::string& key)>;

CommandOutcome cmd_save_key(CommandContext& ctx);

CommandOutcome run_save_key(App& app, std::string_view input);
CommandOutcome run_save_key(App& app, std::string_view input, const KeySaver& save);

}  // namespace vc
