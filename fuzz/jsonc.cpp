// The JSON-with-comments editor on arbitrary bytes: reading never crashes; whatever
// reads renders back byte for byte; a set reads back its value and a removal leaves
// nothing behind; after every edit the tree equals a fresh parse of its own text.
//
// Seeds: fuzz/seeds/jsonc.sh names them (the JSON test suite and fuzz/seeds/jsonc/);
// fuzz/run.sh build-fuzz/fuzz/fuzz_jsonc SECONDS uses them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/jsonc/jsonc.hpp"

namespace {

using vc::jsonc::Id;
using vc::jsonc::Json;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

const std::vector<Json>& sample_values() {
  static const std::vector<Json> values = [] {
    std::vector<Json> v;
    v.push_back(nullptr);
    v.push_back(true);
    v.push_back(12);
    v.push_back(-3);
    v.push_back(1.5);
    v.push_back(1e300);
    v.push_back(18446744073709551615ull);
    v.push_back("s");
    v.push_back("line\nbreak \"quoted\" \\ \x01 é 😀");
    v.push_back(Json::object());
    v.push_back(Json::array());
    v.push_back(Json::parse(R"({"a": {"b": [1, {}, []]}, "c": "d"})"));
    v.push_back(Json::parse(R"([1, "x", null, [true]])"));
    return v;
  }();
  return values;
}

const char* const names[] = {"k", "a\"b", "é", "", "x/y", "\\u0041", "env"};

std::vector<Id> objects_of(const vc::jsonc::Tree& tree) {
  std::vector<Id> out;
  for (Id id = 0; id < tree.node_count(); ++id) {
    if (tree.kind(id) == vc::jsonc::Kind::object) out.push_back(id);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  Rng rng{h};

  vc::jsonc::ParseOptions options;
  options.allow_comments = rng.below(8) != 0;
  options.allow_trailing_commas = rng.below(8) != 0;
  auto parsed = vc::jsonc::parse(text, options);
  if (!parsed) {
    check(parsed.error().offset <= size, "error offset inside the text");
    return 0;
  }
  vc::jsonc::Tree& tree = *parsed;
  check(tree.text() == text, "round trip");
  (void)vc::jsonc::to_json(tree, tree.root());

  for (int round = 0; round < 4; ++round) {
    const std::vector<Id> objects = objects_of(tree);
    if (objects.empty()) return 0;
    const Id object = objects[rng.below(objects.size())];
    std::string name;
    const std::size_t members = tree.child_count(object);
    if (members > 0 && rng.below(2) == 0) {
      Id m = tree.first_child(object);
      for (std::size_t k = rng.below(members); k > 0; --k) m = tree.next_sibling(m);
      name = vc::jsonc::member_name(tree, m);
    } else {
      name = names[rng.below(std::size(names))];
    }
    if (rng.below(3) == 0) {
      vc::jsonc::remove_member(tree, object, name);
      check(tree.find_member(object, name) == vc::jsonc::no_node, "removed member is gone");
    } else {
      const Json& value = sample_values()[rng.below(sample_values().size())];
      auto set = vc::jsonc::set_member(tree, object, name, value);
      if (!set) {
        check(set.error().kind == vc::jsonc::Error::Kind::too_deep, "set fails only when too deep");
        continue;
      }
      check(tree.find_member(object, name) != vc::jsonc::no_node, "set member is found");
      check(tree.node(tree.find_member(object, name)) == tree.node(*set), "set returns the member");
      check(vc::jsonc::to_json(tree, *set).dump() == value.dump(), "set reads back");
    }
    auto again = vc::jsonc::parse(tree.text(), options);
    check(bool(again), "edited text parses");
    check(*again == tree, "edited tree equals a fresh parse");
  }
  return 0;
}
