// The steps of the user and of the tools: edits of a tool's file in its own format and
// rewrites by the tool, made on the file as it stands (the application's values in it
// or not), and what each means for what the user expects of the file.
#pragma once

#include <string>

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

// Makes the change and returns what was done; the empty text when the step finds
// nothing to do (no such file, nothing of the kind in it).
std::string run_user_step(Model& model, const Step& step);

}  // namespace vc::roads
