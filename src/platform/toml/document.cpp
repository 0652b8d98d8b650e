#include "platform/toml/toml.hpp"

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

Expected<Document, ParseError> Document::parse(std::string text) {
  auto m = std::make_unique<detail::Model>();
  m->src = std::move(text);
  detail::Parser parser(*m, m->src, 0, 0);
  if (!parser.document()) return Unexpected(parser.error());
  return Document(std::move(m));
}

Item Document::root() const { return Item(m_.get(), detail::npos, detail::npos); }

std::string Document::render() const { return detail::render_model(*m_); }

}  // namespace vc::toml
