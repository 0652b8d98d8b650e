// Helpers for TOML edit tests: walk a key path the way the document layer does.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/toml/toml.hpp"

namespace vc::toml::test {

using Path = std::vector<std::string>;

inline NewValue str(std::string s) { return NewValue{std::move(s)}; }
inline NewValue num(std::int64_t i) { return NewValue{i}; }

inline Document parsed(const std::string& text) {
  auto d = Document::parse(text);
  if (!d) ADD_FAILURE() << "does not parse: " << d.error().message << " at " << d.error().begin << "\n" << text;
  return d ? std::move(*d) : std::move(*Document::parse(""));
}

inline std::optional<Item> get_path(const Document& doc, const Path& path) {
  Item cur = doc.root();
  for (const auto& seg : path) {
    if (!cur.is_table()) return std::nullopt;
    auto next = cur.get(seg);
    if (!next) return std::nullopt;
    cur = *next;
  }
  return cur;
}

// Missing parents become implicit tables; the last key is set. Returns the error, if any.
inline std::optional<EditError> set_path(Document& doc, const Path& path, const NewValue& v) {
  Item cur = doc.root();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    auto next = cur.get(path[i]);
    if (!next) {
      auto made = doc.insert_table(cur, path[i]);
      if (!made) return made.error();
      next = *made;
    }
    if (!next->is_table()) return EditError::not_a_table;
    cur = *next;
  }
  auto r = doc.set(cur, path.back(), v);
  if (!r) return r.error();
  return std::nullopt;
}

inline bool remove_path(Document& doc, const Path& path) {
  Item cur = doc.root();
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    auto next = cur.get(path[i]);
    if (!next || !next->is_table()) return false;
    cur = *next;
  }
  auto r = doc.remove(cur, path.back());
  return r && *r;
}

}  // namespace vc::toml::test
