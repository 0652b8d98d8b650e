// The JSON-with-comments editor on arbitrary bytes: reading never crashes; whatever
// reads renders back byte for byte; a set reads back its value and a removal leaves
// nothing behind; every other value reads back as before; the text outside the edited
// span is unchanged; after every edit the tree equals a fresh parse of its own text.
//
// Seeds: fuzz/seeds/jsonc.sh names them (the JSON test suite and fuzz/seeds/jsonc/);
// fuzz/run.sh build-fuzz/fuzz/fuzz_jsonc SECONDS uses them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/jsonc/jsonc.hpp"
#include "rng.hpp"

namespace {

using vc::jsonc::Id;
using vc::jsonc::Json;

// The abort is what makes the fuzzer record the input as a failure.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Covers each JSON kind plus the edges of writing them: the largest unsigned 64-bit number, a huge
// double, control and non-ASCII characters, and nested empty containers. Built once, on first use.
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

// The place of `id` in the value of the whole document, or none when a duplicate name
// further on hides it.
std::optional<std::vector<Json>> path_to(const vc::jsonc::Tree& tree, Id id) {
  // Climbs from the node to the root, so the steps are gathered innermost first and turned round
  // at the end. The root itself gives an empty path, which is not the same as none.
  std::vector<Json> steps;
  for (Id at = id; tree.parent(at) != vc::jsonc::no_node; at = tree.parent(at)) {
    const Id parent = tree.parent(at);
    if (tree.kind(parent) == vc::jsonc::Kind::object) {
      const std::string name = vc::jsonc::member_name(tree, at);
      // In {"a":{},"a":{}} the name leads to the second object, so the first has no place in the
      // plain value and gets no path.
      if (tree.find_member(parent, name) != at) return std::nullopt;
      steps.emplace_back(name);
    } else {
      std::size_t index = 0;
      for (Id c = tree.first_child(parent); c != at; c = tree.next_sibling(c)) ++index;
      steps.emplace_back(index);
    }
  }
  return std::vector<Json>(steps.rbegin(), steps.rend());
}

// The steps must come from path_to on the tree the value was made from; then each one exists and
// operator[] adds nothing on the way.
Json* follow(Json& root, const std::vector<Json>& steps) {
  Json* at = &root;
  for (const Json& step : steps) {
    at = step.is_string() ? &(*at)[step.get<std::string>()] : &(*at)[step.get<std::size_t>()];
  }
  return at;
}

Id last_child(const vc::jsonc::Tree& tree, Id id) {
  Id last = vc::jsonc::no_node;
  for (Id c = tree.first_child(id); c != vc::jsonc::no_node; c = tree.next_sibling(c)) last = c;
  return last;
}

// Tells whether the text before lo and from hi on survived the edit. Appending to {"a":1} has lo
// and hi both at 6: the first six characters and the closing brace must remain, and anything may
// stand between. The size test keeps the two kept parts from overlapping and the subtraction below
// from wrapping.
bool keeps(const std::string& before, const std::string& after, std::size_t lo, std::size_t hi) {
  const std::size_t tail = before.size() - hi;
  return after.size() >= lo + tail && after.compare(0, lo, before, 0, lo) == 0 &&
         after.compare(after.size() - tail, tail, before, hi, tail) == 0;
}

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
  // The choices are drawn from a hash of the input, so the same bytes always replay the same
  // options and edits.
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

  // The rounds edit one tree in turn, so later edits work on the result of earlier ones. Objects
  // are listed anew each time because ids from before an edit cannot be relied on after it.
  for (int round = 0; round < 4; ++round) {
    const std::vector<Id> objects = objects_of(tree);
    if (objects.empty()) return 0;
    const Id object = objects[rng.below(objects.size())];
    std::string name;
    const std::size_t members = tree.child_count(object);
    // About half the draws reuse a name the object already has; otherwise replacements and real
    // removals would be rare.
    if (members > 0 && rng.below(2) == 0) {
      Id m = tree.first_child(object);
      for (std::size_t k = rng.below(members); k > 0; --k) m = tree.next_sibling(m);
      name = vc::jsonc::member_name(tree, m);
    } else {
      name = names[rng.below(std::size(names))];
    }
    // Text, value and node positions are copied before the edit, since the tree changes under
    // them.
    const std::string before = tree.text();
    const auto steps = path_to(tree, object);
    Json expected = steps ? vc::jsonc::to_json(tree, tree.root()) : Json();
    const Id member = tree.find_member(object, name);
    const Id last = last_child(tree, object);
    const vc::jsonc::Node obj = tree.node(object);
    const vc::jsonc::Node was = member != vc::jsonc::no_node ? tree.node(member) : vc::jsonc::Node{};
    // An append may touch the text from the end of the last member, or from just after the opening
    // brace of an empty object, up to the closing brace.
    const std::size_t append_lo = last != vc::jsonc::no_node ? tree.node(last).end : obj.begin + 1;
    if (rng.below(3) == 0) {
      // Removal stays between the neighbours of the first and the last member removed.
      Id first_gone = vc::jsonc::no_node;
      Id prev = vc::jsonc::no_node;
      for (Id c = tree.first_child(object); c != vc::jsonc::no_node; c = tree.next_sibling(c)) {
        if (vc::jsonc::member_name(tree, c) == name) {
          first_gone = c;
          break;
        }
        prev = c;
      }
      const std::size_t lo = prev != vc::jsonc::no_node ? tree.node(prev).end : obj.begin + 1;
      const Id after_last = member != vc::jsonc::no_node ? tree.next_sibling(member) : vc::jsonc::no_node;
      // Removing "a" from {"x":1,"a":2,"b":3} gives lo 6, the end of x's value, and hi 13, the
      // start of the key "b"; only the commas and the member between them may change. With
      // duplicates the span runs from the first to the last of that name, as all of them must go.
      const std::size_t hi = after_last != vc::jsonc::no_node ? tree.node(after_last).key : obj.end - 1;
      const bool removed = vc::jsonc::remove_member(tree, object, name);
      check(removed == (first_gone != vc::jsonc::no_node), "remove reports what it did");
      check(tree.find_member(object, name) == vc::jsonc::no_node, "removed member is gone");
      check(!removed || keeps(before, tree.text(), lo, hi), "removal stays in its span");
      if (!removed) check(tree.text() == before, "a missing member changes nothing");
      if (steps) follow(expected, *steps)->erase(name);
    } else {
      const Json& value = sample_values()[rng.below(sample_values().size())];
      auto set = vc::jsonc::set_member(tree, object, name, value);
      if (!set) {
        check(set.error().kind == vc::jsonc::Error::Kind::too_deep, "set fails only when too deep");
        // A refused set skips the remaining checks of this round, and the next round goes on with
        // the same tree.
        continue;
      }
      check(tree.find_member(object, name) != vc::jsonc::no_node, "set member is found");
      check(tree.node(tree.find_member(object, name)) == tree.node(*set), "set returns the member");
      check(vc::jsonc::to_json(tree, *set).dump() == value.dump(), "set reads back");
      if (member != vc::jsonc::no_node) {
        // Key, spacing and comments around the old value must stay as they were; with duplicate
        // names it is the member found by find_member whose value is replaced.
        check(tree.text() == before.substr(0, was.begin) + std::string(tree.raw(*set)) + before.substr(was.end),
              "a replacement changes only the value's text");
      } else {
        check(keeps(before, tree.text(), append_lo, obj.end - 1), "an append stays inside its object");
      }
      if (steps) (*follow(expected, *steps))[name] = value;
    }
    // For an object hidden by a duplicate name there is no expected value to hold the document
    // against, so only the text and reparse checks cover it.
    if (steps) {
      check(vc::jsonc::to_json(tree, tree.root()).dump() == expected.dump(), "other values read as before");
    }
    // The options are those of the first parse, so an edit may not bring a trailing comma or
    // comment into text that was read without them.
    auto again = vc::jsonc::parse(tree.text(), options);
    check(bool(again), "edited text parses");
    check(*again == tree, "edited tree equals a fresh parse");
  }
  return 0;
}
