#include "platform/toml/key_index.hpp"

#include "platform/toml/model.hpp"

namespace vc::toml::detail {
namespace {

std::uint32_t hash_of(std::uint32_t table, std::string_view key) {
  // FNV-1a over the key, mixed with the table id.
  std::uint64_t h = 1469598103934665603ull ^ (static_cast<std::uint64_t>(table) * 0x9E3779B97F4A7C15ull);
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // The finalizer of MurmurHash3 spreads every bit, so the low bits that pick a slot
  // are good even for keys that differ only in their last digit.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

}  // namespace

std::uint32_t KeyIndex::find(const Model& m, std::uint32_t table, std::string_view key) const {
  if (slots_.empty()) return npos;
  const std::uint32_t h = hash_of(table, key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.node == npos) return npos;
    if (s.hash == h) {
      const Node& n = m.nodes[s.node];
      if (n.parent == table && m.text(n.key) == key) return s.node;
    }
  }
}

void KeyIndex::insert(const Model& m, std::uint32_t node) {
  if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const Node& n = m.nodes[node];
  const std::uint32_t h = hash_of(n.parent, m.text(n.key));
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  while (slots_[i].node != npos) i = (i + 1) & mask;
  slots_[i] = Slot{node, h};
  ++count_;
}

void KeyIndex::erase(const Model& m, std::uint32_t node) {
  if (slots_.empty()) return;
  const Node& n = m.nodes[node];
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(n.parent, m.text(n.key)) & mask;
  while (slots_[i].node != node) {
    if (slots_[i].node == npos) return;
    i = (i + 1) & mask;
  }
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  std::size_t hole = i;
  for (std::size_t j = (i + 1) & mask; slots_[j].node != npos; j = (j + 1) & mask) {
    const std::size_t home = slots_[j].hash & mask;
    const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{npos, 0};
  --count_;
}

void KeyIndex::rehash(std::size_t slots) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(slots, Slot{npos, 0});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.node == npos) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].node != npos) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace vc::toml::detail
