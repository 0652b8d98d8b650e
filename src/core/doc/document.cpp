#include "core/doc/document.hpp"

#include <algorithm>
#include <utility>

#include "core/doc/env_text.hpp"
#include "platform/base/line_ends.hpp"
#include "platform/base/utf8.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// 1 plus the LF bytes before `offset` (capped at the text's length).
std::uint64_t line_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line break to put after a text that has none at its end: a lone CR there becomes
// part of a CR LF, anything else gets the new lines' kind.
std::string_view final_line_break(std::string_view text, std::string_view newline) {
  return !text.empty() && text.back() == '\r' ? "\n" : newline;
}

// Room for the edits of one operation: they then move the bytes after them in place
// instead of copying the whole text into a buffer twice its size.
std::size_t edit_headroom(std::size_t size) { return size / 16 + 1024; }

// `owned`, when given, holds the same bytes as `source` (the mark already taken off),
// and the tree takes it instead of a copy.
Expected<Document, DocError> parse_json(std::string_view source, bool blank, std::string_view newline,
                                        std::string* owned) {
  std::string text;
  if (blank) {
    text = "{}" + std::string(newline);
  } else if (owned) {
    text = std::move(*owned);
  } else {
    text.reserve(source.size() + edit_headroom(source.size()));
    text.assign(source);
  }
  jsonc::ParseOptions options;
  options.allow_comments = true;
  options.allow_trailing_commas = true;
  options.max_depth = 512;
  options.newline = newline;
  // The line of an error is the parser's: it counts in the text it was given, which
  // holds the source's bytes.
  auto tree = jsonc::parse(std::move(text), options);
  if (!tree) {
    if (tree.error().kind == jsonc::Error::Kind::no_value) return Unexpected(DocError::root());
    return Unexpected(DocError::syntax(tree.error().line));
  }
  if (tree->kind(tree->root()) != jsonc::Kind::object) return Unexpected(DocError::root());
  return Document{std::move(*tree)};
}

Expected<Document, DocError> parse_toml(std::string_view source) {
  // The editor passes over one leading mark of its own; ours is already off, and TOML
  // allows only one.
  if (source.starts_with(kBom)) return Unexpected(DocError::syntax(1));
  auto doc = toml::Document::parse(std::string(source));
  if (!doc) return Unexpected(DocError::syntax(line_at(source, doc.error().begin)));
  return Document{std::move(*doc)};
}

// Lines split at LF; a CR LF leaves its CR on its line, where it reads as trailing white
// space. A last line without a line break gets the CR of the one it will be given when
// new lines end with CR LF.
Document parse_env(std::string_view text, std::string_view newline) {
  EnvLines env;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      env.lines.emplace_back(text.substr(start));
      if (final_line_break(env.lines.back(), newline) == "\r\n") env.lines.back() += '\r';
      break;
    }
    env.lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return Document{std::move(env)};
}

}  // namespace

namespace {

// `owned`, when given, holds `content`'s bytes, and a JSON tree may take it.
Expected<Document, DocError> parse_bytes(ConfigFormat format, std::string_view bytes, std::string* owned) {
  std::size_t bad = 0;
  // The JSON reader takes only well-formed UTF-8 (in strings and comments; anything else
  // outside them is no token), so a JSON text it reads needs no check of its own; one it
  // refuses is checked before its error counts. A text lent to the reader is checked
  // first, since a failed read does not give it back.
  const bool check_first = format != ConfigFormat::json || owned;
  if (check_first && !valid_utf8(bytes, &bad)) return Unexpected(DocError::syntax(line_at(bytes, bad)));
  const std::string_view whole = bytes;
  bool bom = false;
  if (bytes.size() >= 3 && bytes.starts_with(kBom)) {
    bom = true;
    bytes.remove_prefix(3);
  }
  // Line ends are left as they are: each change settles the ends of the lines it writes
  // by the line-end rule, new lines getting the kind most lines have here. Line numbers
  // count LFs.
  const bool crlf = bytes.find("\r\n") != std::string_view::npos;
  const std::string_view newline = majority_newline(bytes);
  const bool blank = is_white_space_only(bytes);
  // A text with the mark is copied without it (rare; the mark is put back on rendering).
  if (bom) owned = nullptr;

  Expected<Document, DocError> doc = [&]() -> Expected<Document, DocError> {
    switch (format) {
      case ConfigFormat::json: return parse_json(bytes, blank, newline, owned);
      case ConfigFormat::toml: return parse_toml(bytes);
      case ConfigFormat::env: return parse_env(bytes, newline);
    }
    return parse_env(bytes, newline);
  }();
  if (!doc) {
    if (!check_first && !valid_utf8(whole, &bad)) return Unexpected(DocError::syntax(line_at(whole, bad)));
    return doc;
  }
  doc->bom = bom;
  doc->crlf = crlf;
  doc->blank = blank;
  doc->newline = newline;
  return doc;
}

// The blank text's line break and the mark, around the form's text.
std::string finish_text(std::string text, const Document& document) {
  if (document.blank && (text.empty() || text.back() != '\n')) text += final_line_break(text, document.newline);
  if (document.bom) text.insert(0, kBom);
  return text;
}

}  // namespace

Expected<Document, DocError> parse_document(ConfigFormat format, std::optional<std::string_view> content) {
  return parse_bytes(format, content.value_or(std::string_view()), nullptr);
}

Expected<bool, DocError> check_parsed(ConfigFormat format, std::string& text,
                                      const std::function<bool(const Document&)>& check) {
  // Only where the tree holds the text itself, byte for byte: JSON that is neither
  // blank nor marked.
  const bool lend = format == ConfigFormat::json && !text.starts_with(kBom) && !is_white_space_only(text);
  if (!lend) {
    auto document = parse_document(format, text);
    if (!document) return Unexpected(document.error());
    return check(*document);
  }
  std::string lent = std::move(text);
  auto document = parse_bytes(format, lent, &lent);
  if (!document) {
    text = std::move(lent);  // still there unless the parser took it
    return Unexpected(document.error());
  }
  const bool passed = check(*document);
  text = std::move(std::get<jsonc::Tree>(document->form)).take_text();
  return passed;
}

std::string render_document(const Document& document) {
  std::string text;
  switch (document.format()) {
    case ConfigFormat::json: text = std::get<jsonc::Tree>(document.form).text(); break;
    case ConfigFormat::toml: text = std::get<toml::Document>(document.form).render(); break;
    case ConfigFormat::env: text = env_text(std::get<EnvLines>(document.form)); break;
  }
  return finish_text(std::move(text), document);
}

std::string render_document(Document&& document) {
  // Taken over here, so the index goes before the caller's next big allocation.
  Document taken = std::move(document);
  if (taken.format() != ConfigFormat::json) return render_document(taken);
  return finish_text(std::move(std::get<jsonc::Tree>(taken.form)).take_text(), taken);
}

}  // namespace vc
