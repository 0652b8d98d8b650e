#include "core/doc/document.hpp"

#include <algorithm>
#include <utility>

#include "platform/unicode/white_space.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// 1 plus the LF bytes before `offset` (capped at the text's length).
std::uint64_t line_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string lf_to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Expected<Document, DocError> parse_json(std::string text, bool blank) {
  if (blank) text = "{}\n";
  jsonc::ParseOptions options;
  options.allow_comments = true;
  options.allow_trailing_commas = true;
  options.max_depth = 512;
  const std::string for_lines = text;  // parse takes the text; errors point into it
  auto tree = jsonc::parse(std::move(text), options);
  if (!tree) {
    if (tree.error().kind == jsonc::Error::Kind::no_value) return Unexpected(DocError::root());
    return Unexpected(DocError::syntax(line_at(for_lines, tree.error().offset)));
  }
  if (tree->kind(tree->root()) != jsonc::Kind::object) return Unexpected(DocError::root());
  return Document{std::move(*tree)};
}

Expected<Document, DocError> parse_toml(std::string text) {
  // The editor passes over one leading mark of its own; ours is already off, and TOML
  // allows only one.
  if (text.starts_with(kBom)) return Unexpected(DocError::syntax(1));
  auto doc = toml::Document::parse(text);
  if (!doc) return Unexpected(DocError::syntax(line_at(text, doc.error().begin)));
  return Document{std::move(*doc)};
}

Document parse_env(std::string_view text) {
  EnvLines env;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      env.lines.emplace_back(text.substr(start));
      break;
    }
    env.lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return Document{std::move(env)};
}

std::string render_env(const EnvLines& env) {
  std::size_t size = 0;
  for (const auto& line : env.lines) size += line.size() + 1;
  std::string out;
  out.reserve(size);
  for (const auto& line : env.lines) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

Expected<Document, DocError> parse_document(ConfigFormat format, std::optional<std::string_view> content) {
  std::string_view bytes = content.value_or(std::string_view());
  std::size_t bad = 0;
  if (!valid_utf8(bytes, &bad)) return Unexpected(DocError::syntax(line_at(bytes, bad)));
  bool bom = false;
  if (bytes.size() >= 3 && bytes.starts_with(kBom)) {
    bom = true;
    bytes.remove_prefix(3);
  }
  const bool crlf = bytes.find("\r\n") != std::string_view::npos;
  std::string text = crlf ? crlf_to_lf(bytes) : std::string(bytes);
  const bool blank = is_white_space_only(text);

  Expected<Document, DocError> doc = [&]() -> Expected<Document, DocError> {
    switch (format) {
      case ConfigFormat::json: return parse_json(std::move(text), blank);
      case ConfigFormat::toml: return parse_toml(std::move(text));
      case ConfigFormat::env: return parse_env(text);
    }
    return parse_env(text);
  }();
  if (!doc) return doc;
  doc->bom = bom;
  doc->crlf = crlf;
  doc->blank = blank;
  return doc;
}

std::string render_document(const Document& document) {
  std::string text;
  switch (document.format()) {
    case ConfigFormat::json: text = std::get<jsonc::Tree>(document.form).text(); break;
    case ConfigFormat::toml: text = std::get<toml::Document>(document.form).render(); break;
    case ConfigFormat::env: text = render_env(std::get<EnvLines>(document.form)); break;
  }
  if (document.blank && (text.empty() || text.back() != '\n')) text += '\n';
  if (document.crlf) text = lf_to_crlf(text);
  if (document.bom) text.insert(0, kBom);
  return text;
}

}  // namespace vc
