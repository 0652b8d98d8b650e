// Key paths over a TOML document: through tables and inline tables by key.
#include <utility>

#include "core/doc/format_paths.hpp"
#include "core/doc/toml_json.hpp"

namespace vc::doc_detail {
namespace {

// The item at the path, walking only through tables and inline tables.
std::optional<toml::Item> find_item(const toml::Document& doc, const KeyPath& path, std::size_t count) {
  toml::Item at = doc.root();
  for (std::size_t i = 0; i < count; ++i) {
    if (!at.is_table()) return std::nullopt;
    auto next = at.get(path[i]);
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

}  // namespace

std::optional<Json> toml_get(const toml::Document& doc, const KeyPath& path) {
  const auto item = find_item(doc, path, path.size());
  if (!item) return std::nullopt;
  return toml_to_json(*item);
}

Expected<void, DocError> toml_set(toml::Document& doc, const KeyPath& path, const Json& value) {
  // Walk the parents that exist; anything but a table or an inline table among them
  // (a value, an array, an array of tables) blocks the edit before anything is written.
  toml::Item at = doc.root();
  std::size_t i = 0;
  for (; i + 1 < path.size(); ++i) {
    auto next = at.get(path[i]);
    if (!next) break;
    if (!next->is_table()) return Unexpected(DocError::blocked(path[i]));
    at = *next;
  }
  // Parents created before the editor refuses the value (its limits, or a table it
  // cannot reach) must not stay: keep the text to read back. Only paths with missing
  // parents need it.
  std::optional<std::string> before;
  if (i + 1 < path.size()) before = doc.render();
  auto fail = [&](std::string segment) -> Expected<void, DocError> {
    if (before) {
      auto again = toml::Document::parse(std::move(*before), doc.newline());
      if (again) doc = std::move(*again);
    }
    return Unexpected(DocError::blocked(std::move(segment)));
  };
  for (; i + 1 < path.size(); ++i) {
    auto made = doc.insert_table(at, path[i]);
    if (!made) return fail(path[i]);
    at = *made;
  }
  if (!doc.set(at, path.back(), json_to_toml(value))) return fail(path.back());
  return {};
}

void toml_remove(toml::Document& doc, const KeyPath& path) {
  if (path.empty()) return;
  const auto table = find_item(doc, path, path.size() - 1);
  if (!table || !table->is_table()) return;
  (void)doc.remove(*table, path.back());  // a table edits cannot reach stays as it is
}

}  // namespace vc::doc_detail
