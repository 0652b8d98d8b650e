#include "core/tools/usable_models.hpp"

#include <algorithm>

#include "core/tools/model_family.hpp"

namespace vc {

std::vector<std::string> usable_models(const std::vector<std::string>& ids, const Rules& rules,
                                       std::string_view tool) {
  static const std::vector<std::string> kNoWords;
  const auto hidden_it = rules.hidden.find(std::string(tool));
  const auto& hidden = hidden_it == rules.hidden.end() ? kNoWords : hidden_it->second;

  std::vector<std::string> usable;
  for (const auto& id : ids) {
    if (!model_family(id)) continue;
    const bool is_hidden = std::any_of(hidden.begin(), hidden.end(),
                                       [&](const std::string& word) { return id.starts_with(word); });
    if (!is_hidden) usable.push_back(id);
  }
  std::stable_sort(usable.begin(), usable.end(),
                   [](const std::string& a, const std::string& b) { return compare_model_ids(a, b); });
  usable.erase(std::unique(usable.begin(), usable.end()), usable.end());
  return usable;
}

}  // namespace vc
