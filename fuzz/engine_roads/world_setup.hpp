// The throw-away home of one input: made fresh in memory (a tmpfs where there is one),
// with the user's own tool files, documents and key as the script's header says.
#pragma once

#include "engine_roads/model.hpp"
#include "engine_roads/script.hpp"

namespace vc::roads {

// The folder under which the home of every input of this process is made.
const std::filesystem::path& simulation_root();

// Empties the home and lays out the world; the model starts from it.
void set_up_world(Model& model, const World& world);

}  // namespace vc::roads
