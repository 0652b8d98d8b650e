#include "platform/toml/toml.hpp"

#include "platform/base/line_ends.hpp"

#include "platform/toml/model.hpp"
#include "platform/toml/parser.hpp"
#include "platform/toml/render.hpp"

namespace vc::toml {

const char* edit_error_text(EditError e) {
  switch (e) {
    case EditError::not_a_table: return "not a table";
    case EditError::key_exists: return "key exists";
    case EditError::invalid_value: return "invalid value";
    case EditError::stale_item: return "stale item";
    case EditError::too_deep: return "too deep";
  }
  return "edit error";
}

Document::Document(std::unique_ptr<detail::Model> m) : m_(std::move(m)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Expected<Document, ParseError> Document::parse(std::string text, std::string_view newline) {
  auto m = std::make_unique<detail::Model>();
  m->src = std::move(text);
  detail::Parser parser(*m, m->src, 0, 0);
  if (!parser.document()) return Unexpected(parser.error());
  if (!newline.empty() && (newline == "\r\n") != m->crlf) {
    // Line breaks of the kind the text has most are then not the usual kind.
    m->crlf = newline == "\r\n";
    m->mixed_line_ends = true;
  }
  return Document(std::move(m));
}

Item Document::root() const { return Item(m_.get(), detail::npos, detail::npos); }

std::string Document::render() const { return detail::render_model(*m_); }

std::string_view Document::newline() const { return m_->newline(); }

void Document::settle_line_ends() {
  if (!m_->unsettled) return;
  const std::string before = std::move(*m_->unsettled);
  m_->unsettled.reset();
  const std::string after = render();
  const std::vector<LineEndChange> changes = line_end_changes(before, after, newline());
  if (!changes.empty()) detail::change_line_ends(*m_, changes);
}

}  // namespace vc::toml
