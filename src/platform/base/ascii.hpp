#pragma once

#include <string>
#include <string_view>

namespace vc {

// A-Z to a-z and nothing else: the protocol words and model ids compared this way are
// ASCII, and the user's locale must not change what matches.
inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace vc
