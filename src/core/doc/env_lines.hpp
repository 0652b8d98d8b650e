// Shell-style environment lines: KEY=value, optionally after "export ", with quoted or
// bare values. Every line is held verbatim; only the lines an edit concerns change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// The env form of a document: the file's lines, each without its LF (a line that ended
// in CR LF keeps the CR, which reads as trailing white space).
struct EnvLines {
  std::vector<std::string> lines;
  bool operator==(const EnvLines&) const = default;
};

struct EnvVariable {
  std::string key;
  std::string value;
  bool operator==(const EnvVariable&) const = default;
};

// How a quoted value followed by a comment (`KEY="value" # note`) reads: as the quoted
// value, as shells and dotenv read it; or, as earlier builds of this application read it,
// as bare text up to " #", quotes included: change records they wrote may hold such a
// text as a key's `before`.
enum class QuotedComment { value, bare_text };

// The variable a line defines, or none (comments, blank lines, anything else). A value in
// single quotes is taken literally; in double quotes \" stands for " and \\ for \; a bare
// value ends before " #".
std::optional<EnvVariable> parse_env_line(std::string_view line,
                                          QuotedComment quoted_comment = QuotedComment::value);

// Whether `key` can stand before "=" and read back as itself: ASCII letters, digits
// and "_", at least one.
bool is_env_key(std::string_view key);

// The value as it is written after "=": bare when it is made only of ASCII letters,
// digits and - _ . / : @ + = , ; otherwise in double quotes with \ and " escaped.
std::string env_value_text(std::string_view value);

// A resumable search: lines [next, end) are still to be looked at.
struct EnvLineSearch {
  std::size_t next = 0;
  std::size_t end = 0;
};

// The index of the next line in the search range whose key is `name`; the search then
// continues after it. None when the range is used up.
std::optional<std::size_t> env_find_line(const EnvLines& env, std::string_view name,
                                         EnvLineSearch& search);

}  // namespace vc
