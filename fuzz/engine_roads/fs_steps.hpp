// The steps of the file system, as a user's shell and dotfiles manager take them: a file
// deleted or replaced by a folder or FIFO, modes taken away and given back, a tool's
// folder moved (with or without telling the application), files and folders linked into
// a dotfiles folder as GNU stow lays them out, links re-pointed, the dotfiles folder
// moved away and back, hard links, files that look like the application's temporaries,
// the application's data folder copied, a change record edited by hand.
#pragma once

#include <string>

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

// Makes the change and returns what was done; the empty text when there is nothing to do.
std::string run_fs_step(Model& model, const Step& step);

// The user's own document, which no step of the application may ever touch.
std::filesystem::path thesis_path(const Model& model);

}  // namespace vc::roads
