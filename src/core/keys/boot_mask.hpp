#pragma once

#include <string>

namespace vc {

// What the page may see of a stored key: its first 6 and last 4 characters around "…"
// for a key of at least 16 ASCII bytes, else the key prefix and "…".
std::string mask_key(const std::string& key);

}  // namespace vc
