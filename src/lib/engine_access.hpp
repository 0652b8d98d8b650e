// The engine's and restore's view of the application state.
#pragma once

#include "core/engine/engine_context.hpp"
#include "lib/app.hpp"

namespace vc {

EngineContext engine_context(const App& app);

}  // namespace vc
