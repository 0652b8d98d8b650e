#include "lib/model_cache.hpp"

#include "core/tools/usable_models.hpp"
#include "lib/rules_access.hpp"

namespace vc {

void replace_model_ids(App& app, std::vector<std::string> ids) {
  std::lock_guard lock(app.models.lock);
  app.models.value = std::move(ids);
}

void clear_model_ids(App& app) { replace_model_ids(app, {}); }

std::vector<std::string> cached_model_ids(App& app) {
  std::lock_guard lock(app.models.lock);
  return app.models.value;
}

std::vector<std::string> models_for_tool(App& app, std::string_view tool) {
  const auto ids = cached_model_ids(app);
  return usable_models(ids, current_rules(app), tool);
}

}  // namespace vc
