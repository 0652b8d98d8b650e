#include "core/engine/follow_key.hpp"

#include <array>
#include <string_view>

namespace vc {

bool is_follow_key(const KeyPath& path) {
  if (path.empty()) return false;
  if (path.size() == 2 && path[0] == "model" && path[1] == "name") return true;
  static constexpr std::array<std::string_view, 5> kLast = {
      "model", "entries", "default_model", "inferenceModels", "inferenceGatewayApiKey"};
  for (auto word : kLast)
    if (path.back() == word) return true;
  return false;
}

}  // namespace vc
