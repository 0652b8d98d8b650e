#include "core/engine/set_before.hpp"

#include <variant>

#include "core/doc/document_paths.hpp"
#include "core/doc/env_lines.hpp"

namespace vc {

std::optional<std::string> backup_line_for(std::string_view backup, const Field& field) {
  if (field.path.size() != 1 || !field.before.is_string()) return std::nullopt;
  auto parsed = parse_document(ConfigFormat::env, backup);
  if (!parsed) return std::nullopt;
  const auto& lines = std::get<EnvLines>(parsed->form).lines;
  const std::string& before = field.before.get_ref<const std::string&>();
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const auto now = parse_env_line(*line);
    if (!now || now->key != field.path[0]) continue;
    if (now->value != before && parse_env_line(*line, QuotedComment::bare_text)->value != before) return std::nullopt;
    std::string text = *line;
    if (text.ends_with('\r')) text.pop_back();  // the line end is the file's business
    return text;
  }
  return std::nullopt;
}

Expected<void, DocError> set_before(Document& document, const Field& field, const std::optional<std::string>& backup) {
  if (document.format() == ConfigFormat::env && backup) {
    if (auto line = backup_line_for(*backup, field)) {
      if (auto done = set_env_line(document, field.path[0], *line)) return done;
    }
  }
  return set_at_path(document, field.path, field.before);
}

}  // namespace vc
