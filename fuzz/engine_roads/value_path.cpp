/*
 * Reads, sets and removes values inside a JSON value by a path of member names and list positions.
 * Reading and removal give up quietly where the path leads nowhere, while setting makes missing
 * members on its way. Removal finds the parent by the same walk as reading, so the two agree on
 * what a path reaches.
 */
#include "engine_roads/value_path.hpp"

namespace vc::roads {

ValuePath value_path(std::initializer_list<const char*> names) {
  ValuePath path;
  for (const char* n : names) path.emplace_back(std::string(n));
  return path;
}

const Json* find_value(const Json& root, const ValuePath& path) {
  const Json* at = &root;
  for (const auto& seg : path) {
    if (const auto* name = std::get_if<std::string>(&seg)) {
      if (!at->is_object()) return nullptr;
      auto it = at->find(*name);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else {
      const std::size_t i = std::get<std::size_t>(seg);
      if (!at->is_array() || i >= at->size()) return nullptr;
      at = &(*at)[i];
    }
  }
  return at;
}

bool put_value(Json& root, const ValuePath& path, Json value) {
  if (path.empty()) {
    root = std::move(value);
    return true;
  }
  Json* at = &root;
  for (std::size_t n = 0; n < path.size(); ++n) {
    const bool last = n + 1 == path.size();
    if (const auto* name = std::get_if<std::string>(&path[n])) {
      if (!at->is_object()) return false;
      if (last) {
        (*at)[*name] = std::move(value);
        return true;
      }
      // Only members are made on the way, as objects, never list positions. With {} and the path
      // a, [0], this makes a an empty object, the next step wants a list, and the call returns
      // false with a left in place.
      if (!at->contains(*name)) (*at)[*name] = Json::object();
      at = &(*at)[*name];
    } else {
      const std::size_t i = std::get<std::size_t>(path[n]);
      if (!at->is_array() || i >= at->size()) return false;
      if (last) {
        (*at)[i] = std::move(value);
        return true;
      }
      at = &(*at)[i];
    }
  }
  return false;
}

void drop_value(Json& root, const ValuePath& path) {
  if (path.empty()) return;
  // The walk stops one segment short, since erasing is done on the parent. Removing position 1 of
  // [5,6,7] moves 7 down to position 1.
  ValuePath parent(path.begin(), path.end() - 1);
  Json* at = const_cast<Json*>(find_value(root, parent));
  if (!at) return;
  if (const auto* name = std::get_if<std::string>(&path.back())) {
    if (at->is_object()) at->erase(*name);
  } else {
    const std::size_t i = std::get<std::size_t>(path.back());
    if (at->is_array() && i < at->size()) at->erase(at->begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool path_within(const ValuePath& path, const ValuePath& prefix) {
  // The size test must come first: std::equal reads as many segments of path as prefix has.
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::string path_text(const ValuePath& path) {
  std::string text;
  for (const auto& seg : path) {
    if (const auto* name = std::get_if<std::string>(&seg)) {
      if (!text.empty()) text += '.';
      text += *name;
    } else {
      text += '[' + std::to_string(std::get<std::size_t>(seg)) + ']';
    }
  }
  return text;
}

}  // namespace vc::roads
