// A path of key segments into a configuration document. Segments are matched exactly
// and never split: a segment may itself hold dots or slashes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace vc {

using KeyPath = std::vector<std::string>;

inline KeyPath key_path(std::initializer_list<const char*> segments) {
  KeyPath p;
  for (const char* s : segments) p.emplace_back(s);
  return p;
}

}  // namespace vc
