#include "core/keys/key_format.hpp"

namespace vc {

bool key_format_ok(std::string_view key) {
  if (key.size() < KEY_MIN_LEN || key.size() > KEY_MAX_LEN) return false;
  for (unsigned char c : key)
    if (c < 33 || c > 126) return false;
  return true;
}

}  // namespace vc
