// TOML documents under arbitrary input: parsing never crashes; whatever parses renders
// back byte for byte; a set reads back, before and after rendering (or, inside inline
// tables nested as deep as the parser reads, is refused and changes nothing); a remove
// leaves a document that parses without the key; a header taken off leaves a document
// that holds the same keys.
//
// Seeds: the TOML test suite (testdata/toml-test/valid and invalid), named by
// fuzz/seeds/toml.sh, e.g.  fuzz/run.sh build-fuzz/fuzz/fuzz_toml 300
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/toml/toml.hpp"

namespace {

using vc::toml::Document;
using vc::toml::Item;
using vc::toml::NewValue;
using Path = std::vector<std::string>;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "toml fuzz: %s\n", what);
  std::abort();
}

// Paths to every key reachable through tables and inline tables, up to a limit.
void collect(const Item& item, Path& at, std::vector<Path>& out, std::size_t limit = 64) {
  if (out.size() > limit) return;
  for (const auto& [key, child] : item.entries()) {
    at.emplace_back(key);
    out.push_back(at);
    if (child.is_table()) collect(child, at, out, limit);
    at.pop_back();
  }
}

std::optional<Item> find(const Document& doc, const Path& p, std::size_t n) {
  Item cur = doc.root();
  for (std::size_t i = 0; i < n; ++i) {
    if (!cur.is_table()) return std::nullopt;
    auto next = cur.get(p[i]);
    if (!next) return std::nullopt;
    cur = *next;
  }
  return cur;
}

// How many inline tables the path goes through, the last one included.
int inline_tables(const Document& doc, const Path& p) {
  int n = 0;
  for (std::size_t i = 1; i <= p.size(); ++i) {
    const auto item = find(doc, p, i);
    if (item && item->kind() == vc::toml::Kind::inline_table) ++n;
  }
  return n;
}

void check_set(const std::string& text, const Path& parent, const std::string& key, std::int64_t v) {
  Document doc = *Document::parse(text);
  auto table = find(doc, parent, parent.size());
  if (!table || !table->is_table()) return;
  const auto old = table->get(key);
  const std::size_t old_raw = old && old->is_value() ? old->raw().size() : std::string::npos;
  auto set = doc.set(*table, key, NewValue{v});
  if (!set) {
    // The one refusal a table the parser built can give: a value inside 64 inline
    // tables would be nested deeper than the parser reads.
    if (set.error() != vc::toml::EditError::too_deep || inline_tables(doc, parent) < 64) broken("set into a table failed");
    if (doc.render() != text) broken("a refused set changed the text");
    return;
  }
  auto back = find(doc, parent, parent.size());
  if (!back || !back->get(key) || back->get(key)->integer() != v) broken("set does not read back");
  const std::string out = doc.render();
  // A replaced value changes its own text and nothing else.
  if (old_raw != std::string::npos && out.size() != text.size() - old_raw + std::to_string(v).size())
    broken("replacing a value changed other text");
  auto again = Document::parse(out);
  if (!again) broken("an edited document does not parse");
  Path full = parent;
  full.push_back(key);
  auto item = find(*again, full, full.size());
  if (!item || item->integer() != v) broken("set does not read back after rendering");
}

void check_remove(const std::string& text, const Path& path) {
  Document doc = *Document::parse(text);
  auto table = find(doc, path, path.size() - 1);
  if (!table || !table->is_table()) return;
  auto r = doc.remove(*table, path.back());
  if (!r || !*r) broken("remove of a present key failed");
  auto again = Document::parse(doc.render());
  if (!again) broken("a document with a key removed does not parse");
  if (find(*again, path, path.size())) broken("a removed key is still there");
}

void check_new_parents(const std::string& text, const Path& parent) {
  Document doc = *Document::parse(text);
  auto table = find(doc, parent, parent.size());
  if (!table || !table->is_table()) return;
  auto made = doc.insert_table(*table, "fuzz new");
  if (!made) return;  // the key is there already
  auto inner = doc.insert_table(*made, "inner");
  if (!inner || !doc.set(*inner, "k", NewValue{std::string("v\n\"")})) broken("set under new tables failed");
  auto again = Document::parse(doc.render());
  if (!again) broken("a document with new tables does not parse");
  Path full = parent;
  full.insert(full.end(), {"fuzz new", "inner", "k"});
  auto item = find(*again, full, full.size());
  if (!item || item->string() != "v\n\"") broken("a key under new tables does not read back");
}

// Every key path, in order (the order of a table's keys may change with its header).
std::vector<Path> sorted_paths(const Document& doc) {
  std::vector<Path> out;
  Path at;
  collect(doc.root(), at, out, SIZE_MAX);
  std::sort(out.begin(), out.end());
  return out;
}

void check_make_implicit(const std::string& text, const Path& path) {
  Document doc = *Document::parse(text);
  auto table = find(doc, path, path.size());
  if (!table) return;
  auto made = doc.make_implicit(*table);
  if (!made || !*made) {
    if (doc.render() != text) broken("a refused make_implicit changed the text");
    return;
  }
  auto again = Document::parse(doc.render());
  if (!again) broken("a document with a header taken off does not parse");
  auto header = find(*again, path, path.size());
  if (!header || header->has_header()) broken("a header taken off is still there");
  if (sorted_paths(*again) != sorted_paths(*Document::parse(text))) broken("taking a header off changed the keys");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = Document::parse(text);
  if (!doc) {
    if (doc.error().begin > doc.error().end || doc.error().end > text.size()) broken("error span outside the text");
    return 0;
  }
  if (doc->render() != text) broken("render differs from the parsed text");
  std::vector<Path> paths;
  Path at;
  collect(doc->root(), at, paths);
  const std::size_t pick = size ? data[size / 2] : 0;
  check_set(text, {}, "fuzz", 7);
  check_new_parents(text, {});
  if (!paths.empty()) {
    const Path& p = paths[pick % paths.size()];
    Path parent(p.begin(), p.end() - 1);
    check_set(text, parent, p.back(), -3);
    check_set(text, parent, "fuzz", 11);
    check_set(text, p, "fuzz", 5);
    check_new_parents(text, p);
    check_remove(text, p);
    check_make_implicit(text, parent.empty() ? p : parent);
  }
  return 0;
}
