#include "core/tools/usable_models.hpp"

#include <algorithm>

#include "core/tools/model_family.hpp"

namespace vc {

std::vector<std::string> usable_models(const std::vector<std::string>& ids, const Rules& rules,
                                       std::string_view tool) {
  static const std::vector<std::string> kNoWords;
  const auto hidden_it = rules.hidden.find(std::string(tool));
  const auto& hidden = hidden_it == rules.hidden.end() ? kNoWords : hidden_it->second;

  // Each id's family is found once: the order is compare_model_ids' order.
  struct Ranked {
    ModelFamily family;
    const std::string* id;
  };
  std::vector<Ranked> ranked;
  for (const auto& id : ids) {
    const auto family = model_family(id);
    if (!family) continue;
    const bool is_hidden = std::any_of(hidden.begin(), hidden.end(),
                                       [&](const std::string& word) { return id.starts_with(word); });
    if (!is_hidden) ranked.push_back({*family, &id});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.family != b.family) return a.family < b.family;
    return *a.id > *b.id;
  });
  std::vector<std::string> usable;
  usable.reserve(ranked.size());
  for (const auto& r : ranked)
    if (usable.empty() || usable.back() != *r.id) usable.push_back(*r.id);
  return usable;
}

}  // namespace vc
