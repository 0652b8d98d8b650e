/*
 * Turns a bit mask into model ids in pool order; membership is tested against the whole pool,
 * whatever mask is in force.
 */
#include "engine_roads/service.hpp"

#include <algorithm>

namespace vc::roads {

std::vector<std::string> service_models(std::uint16_t mask) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < kModelPool.size(); ++i)
    if (mask & (1u << i)) ids.emplace_back(kModelPool[i]);
  return ids;
}

bool is_service_model(std::string_view id) {
  return std::find(kModelPool.begin(), kModelPool.end(), id) != kModelPool.end();
}

}  // namespace vc::roads
