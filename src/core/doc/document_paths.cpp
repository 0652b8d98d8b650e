#include "core/doc/document_paths.hpp"

#include <utility>

#include "core/doc/env_text.hpp"
#include "core/doc/format_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

// The JSON reader's own nesting limit; no configuration value comes near it.
constexpr int kMaxValueDepth = 512;

// Text the editors could only write by changing it (ill-formed UTF-8 becomes U+FFFD or
// is refused), and nesting that would recurse without bound, are refused up front.
bool writable(const Json& value, int depth) {
  if (value.is_string()) return valid_utf8(value.get_ref<const std::string&>());
  if (!value.is_structured()) return true;
  if (depth >= kMaxValueDepth) return false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (value.is_object() && !valid_utf8(it.key())) return false;
    if (!writable(it.value(), depth + 1)) return false;
  }
  return true;
}

bool writable(const KeyPath& path) {
  for (const auto& segment : path)
    if (!valid_utf8(segment)) return false;
  return true;
}

// An env line that begins with U+FEFF must not become the first line of a text without
// the mark, or the next read takes its character for the mark ("\uFEFFB=2" would define
// B): when the lines above it go, an empty line stays in their place.
void keep_mark_inside(Document& document) {
  auto& lines = std::get<EnvLines>(document.form).lines;
  if (!document.bom && !lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.insert(lines.begin(), "");
}

// Runs one change of the document, then gives each line it wrote or changed the end the
// line-end rule picks (platform/base/line_ends.hpp). Every change goes through here.
template <class Change>
auto as_one_change(Document& document, Change change) {
  auto* env = std::get_if<EnvLines>(&document.form);
  const std::string env_before = env ? env_text(*env) : std::string();
  auto done = change();
  std::visit(
      [&](auto& form) {
        using F = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<F, jsonc::Tree>) jsonc::settle_line_ends(form);
        else if constexpr (std::is_same_v<F, toml::Document>) form.settle_line_ends();
        else settle_env_line_ends(form, env_before, document.newline);
      },
      document.form);
  return done;
}

}  // namespace

std::optional<Json> get_at_path(const Document& document, const KeyPath& path) {
  return std::visit(
      [&](const auto& form) -> std::optional<Json> {
        using F = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<F, jsonc::Tree>) return doc_detail::json_get(form, path);
        else if constexpr (std::is_same_v<F, toml::Document>) return doc_detail::toml_get(form, path);
        else return doc_detail::env_get(form, path);
      },
      document.form);
}

Expected<void, DocError> set_at_path(Document& document, const KeyPath& path, const Json& value) {
  if (path.empty()) return Unexpected(DocError::blocked(""));
  if (const auto current = get_at_path(document, path); current && json_equal(*current, value)) {
    return {};
  }
  if (!writable(path) || !writable(value, 0)) return Unexpected(DocError::blocked(path.back()));
  return as_one_change(document, [&] {
    return std::visit(
        [&](auto& form) -> Expected<void, DocError> {
          using F = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<F, jsonc::Tree>) return doc_detail::json_set(form, path, value);
          else if constexpr (std::is_same_v<F, toml::Document>) return doc_detail::toml_set(form, path, value);
          else {
            auto done = doc_detail::env_set(form, path, value);
            keep_mark_inside(document);
            return done;
          }
        },
        document.form);
  });
}

Expected<void, DocError> set_env_line(Document& document, const std::string& name, std::string_view line) {
  auto* env = std::get_if<EnvLines>(&document.form);
  if (!env || !valid_utf8(line)) return Unexpected(DocError::blocked(name));
  return as_one_change(document, [&] {
    auto done = doc_detail::env_set_line(*env, name, line);
    keep_mark_inside(document);
    return done;
  });
}

void remove_at_path(Document& document, const KeyPath& path) {
  as_one_change(document, [&] {
    std::visit(
        [&](auto& form) {
          using F = std::decay_t<decltype(form)>;
          if constexpr (std::is_same_v<F, jsonc::Tree>) doc_detail::json_remove(form, path);
          else if constexpr (std::is_same_v<F, toml::Document>) doc_detail::toml_remove(form, path);
          else {
            doc_detail::env_remove(form, path);
            keep_mark_inside(document);
          }
        },
        document.form);
    return true;
  });
}

bool has_security_auth(Document document) {
  return get_at_path(document, key_path({"security", "auth"})).has_value();
}

}  // namespace vc
