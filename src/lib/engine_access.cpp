#include "lib/engine_access.hpp"

#include "lib/tool_env.hpp"

namespace vc {

EngineContext engine_context(const App& app) {
  return EngineContext{.data_dir = app.data_dir,
                       .env = tool_env(app),
                       .logger = app.logger,
                       .report = report_context(app),
                       .base = app.api.origin};
}

}  // namespace vc
