// One hash index over the keys of every large table: (table, key) -> node. Open
// addressing with linear probing; lookups, inserts and removals are O(1) on average,
// so building a document with n keys is O(n) and duplicate keys are found without
// scans. Small tables are searched in place (tree.hpp).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vc::toml::detail {

struct Model;

class KeyIndex {
 public:
  // The node under key in table, or npos.
  std::uint32_t find(const Model& m, std::uint32_t table, std::string_view key) const;
  // Adds a node whose (table, key) is not in the index yet.
  void insert(const Model& m, std::uint32_t node);
  void erase(const Model& m, std::uint32_t node);

 private:
  struct Slot {
    std::uint32_t node;
    std::uint32_t hash;
  };
  void rehash(std::size_t slots);

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace vc::toml::detail
