#include "core/keys/boot_mask.hpp"

#include <algorithm>

#include "core/brand/brand.hpp"

namespace vc {

std::string mask_key(const std::string& key) {
  const bool ascii = std::all_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x80; });
  if (key.size() >= 16 && ascii) return key.substr(0, 6) + "\u2026" + key.substr(key.size() - 4);
  return key_prefix() + "\u2026";
}

}  // namespace vc
