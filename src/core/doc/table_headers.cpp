#include "core/doc/table_headers.hpp"

#include <optional>
#include <variant>

namespace vc {
namespace {

std::optional<toml::Item> table_at(const toml::Document& doc, const KeyPath& path) {
  if (path.empty()) return std::nullopt;
  toml::Item at = doc.root();
  for (const auto& segment : path) {
    auto next = at.get(segment);
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

}  // namespace

bool has_table_header(const Document& document, const KeyPath& path) {
  const auto* doc = std::get_if<toml::Document>(&document.form);
  if (!doc) return false;
  const auto table = table_at(*doc, path);
  return table && table->has_header();
}

void make_table_implicit(Document& document, const KeyPath& path) {
  auto* doc = std::get_if<toml::Document>(&document.form);
  if (!doc) return;
  if (const auto table = table_at(*doc, path)) (void)doc->make_implicit(*table);  // refused: left as it is
}

}  // namespace vc
