// The TOML 1.0 grammar and its table rules, building the model as it reads. It reads
// the whole source at parse time, and single lines, headers, members and values that
// edits write into the added text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/model.hpp"
#include "platform/toml/toml.hpp"

namespace vc::toml::detail {

// Bounds that keep every walk over the tree shallow: the deepest table is at most
// kMaxNesting * kMaxKeyParts levels down.
inline constexpr int kMaxNesting = 64;
inline constexpr std::size_t kMaxKeyParts = 64;

class Parser {
 public:
  // Reads text[pos...]; spans are taken with base (0 for the source, the added bit for
  // added text).
  Parser(Model& m, std::string_view text, std::size_t pos, std::uint32_t base);

  // The whole source: fills the model or fails.
  bool document();

  // One key-value line into section (a root, header or element table); returns the
  // new piece, not yet linked, or npos. With track, the line becomes the last line of
  // the tables it goes through (true while reading in document order).
  std::uint32_t key_value_line(std::uint32_t section, bool track);
  // One header line; returns the new piece, not yet linked, or npos.
  std::uint32_t header_line();
  // One member "key = value" of an inline table; returns the new piece, not yet linked.
  std::uint32_t member(std::uint32_t table);
  // One value for owner (a value node, which it becomes the value of).
  std::uint32_t value_for(std::uint32_t owner);

  const ParseError& error() const { return error_; }

 private:
  // The key, "=" and the value of a key-value line or an inline member, as a new piece
  // of kind; the caller reads what follows the value. npos on failure.
  std::uint32_t key_and_value(std::uint32_t table, PieceKind kind, bool track);
  struct KeyPart {
    Span name;
    std::size_t begin;
    std::size_t end;
  };

  bool fail(std::string message, std::size_t begin, std::size_t end);
  Span span(std::size_t begin, std::size_t end) const;
  std::string_view name(const KeyPart& k) const { return m_.text(k.name); }

  void skip_ws();
  std::size_t newline_at(std::size_t i) const;
  bool comment();
  bool line_end();
  bool array_space();

  bool key_path();
  bool simple_key();
  std::uint32_t define_key(std::uint32_t section, std::uint32_t piece, bool line);
  std::uint32_t define_header(bool aot, std::uint32_t piece);

  bool value(std::uint32_t owner, Value& out);
  bool array(Value& out);
  bool inline_table(std::uint32_t owner, Value& out);
  bool scalar(Value& out);

  void add_trivia(std::size_t begin, std::size_t end);
  void link_line(std::uint32_t piece);
  std::string path_text(std::size_t upto) const;

  Model& m_;
  std::string_view t_;
  std::size_t p_;
  std::uint32_t base_;
  std::uint32_t section_;
  std::vector<KeyPart> parts_;
  std::vector<Value> elements_;
  ParseError error_;
  int depth_ = 0;
};

}  // namespace vc::toml::detail
