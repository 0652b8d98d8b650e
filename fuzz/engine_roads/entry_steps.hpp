// The user's and the tool's changes to lists and tables the application writes whole
// beside the tool's own entries (WorkBuddy's models, Claude Desktop's library and model
// list, Kimi Code's providers and models, OpenCode's provider): an entry of ours renamed,
// copied or moved, an entry of the user's added or dropped.
#pragma once

#include <string>

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

// Makes the change and returns what was done; the empty text when there is nothing to do.
std::string run_entry_step(Model& model, const Step& step);

}  // namespace vc::roads
