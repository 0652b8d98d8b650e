// App.models: the service's model ids from the last successful models command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/app.hpp"

namespace vc {

// The whole list is replaced, an empty one included.
void replace_model_ids(App& app, std::vector<std::string> ids);
// On key removal: no model is usable until the list is fetched again.
void clear_model_ids(App& app);
std::vector<std::string> cached_model_ids(App& app);

// The usable models of one tool from the cached ids and the current rules' hidden
// words. The model lock and the rules lock are never held together.
std::vector<std::string> models_for_tool(App& app, std::string_view tool);

}  // namespace vc
