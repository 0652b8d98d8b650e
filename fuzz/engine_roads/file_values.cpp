/*
 * Parses a file's bytes and turns the document into one Json value, whatever form the parser gave
 * it. read_value_or_none wraps read_value and folds a missing file and a failed read into the same
 * empty result.
 */
#include "engine_roads/file_values.hpp"

#include <variant>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"

namespace vc::roads {

Expected<Json, std::string> read_value(ConfigFormat format, const std::string& bytes) {
  auto document = parse_document(format, bytes);
  if (!document) return Unexpected(std::string("does not parse"));
  if (const auto* tree = std::get_if<jsonc::Tree>(&document->form)) return jsonc::to_json(*tree, tree->root());
  if (const auto* env = std::get_if<EnvLines>(&document->form)) {
    Json value = Json::object();
    for (const auto& line : env->lines)
      if (auto variable = parse_env_line(line)) value[variable->key] = variable->value;
    return value;
  }
  // The empty path asks for the whole document; this is the way for a form that is neither a JSON
  // tree nor env lines.
  auto root = get_at_path(*document, {});
  if (!root) return Unexpected(std::string("does not read as a table"));
  return std::move(*root);
}

std::optional<Json> read_value_or_none(ConfigFormat format, const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  auto value = read_value(format, *bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace vc::roads
