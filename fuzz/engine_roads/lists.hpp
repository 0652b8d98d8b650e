// Small lists kept in the order things were met, each thing once.
#pragma once

#include <algorithm>
#include <vector>

namespace vc::roads {

template <class T>
bool listed(const std::vector<T>& list, const T& x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

template <class T>
void add_once(std::vector<T>& list, const T& x) {
  if (!listed(list, x)) list.push_back(x);
}

}  // namespace vc::roads
