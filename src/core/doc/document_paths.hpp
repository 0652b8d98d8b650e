// Reading and editing a Document by key path. Each edit is one change of the file: the
// lines it writes or changes end as the line-end rule gives (platform/base/line_ends.hpp).
#pragma once

#include <optional>

#include "core/diag/problem.hpp"
#include "core/doc/doc_error.hpp"
#include "core/doc/document.hpp"
#include "core/doc/key_path.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The value at the path, or none. JSON: object members by name (an empty path gives
// none). TOML: tables and inline tables by key (an empty path gives the whole root
// table). Env: a one-segment path names a variable; when it is defined twice, the later
// line wins.
std::optional<Json> get_at_path(const Document& document, const KeyPath& path);

// Sets the value at the path, creating missing parents as empty objects or tables. An
// equal value already there (json_equal) changes nothing, byte for byte.
//
// All or nothing: on failure the document is exactly as it was, so a caller may keep
// using it. Failures (text form): "" for an empty path; the segment that holds
// something other than an object or table where the path goes on; the last segment
// when the value cannot be written there (env: a path of more than one segment, a
// value that is not a string, a name that is not a variable name, a value holding a
// line break; any format: text that is not UTF-8, or nesting beyond the editor's
// limits).
Expected<void, DocError> set_at_path(Document& document, const KeyPath& path, const Json& value);

// Env only: gives the variable `name` the whole line `line` (without its line end), in
// the place set_at_path would give its new line: a line of an earlier text of the file,
// so that its quotes, comment and "export " come back as the user wrote them. Fails with
// `name`, the document unchanged, for another format and for a line that does not define
// `name`, ends in CR or is not UTF-8.
Expected<void, DocError> set_env_line(Document& document, const std::string& name, std::string_view line);

// Removes the value at the path. A path that leads nowhere (a missing key, a value that
// is no object or table on the way, an env path of more than one segment) changes
// nothing. The object or table the value was in stays. Env: every line defining the
// variable goes.
void remove_at_path(Document& document, const KeyPath& path);

// Whether the document has a value (of any kind) at security, auth. Takes the
// document, which serves no other purpose afterwards.
bool has_security_auth(Document document);

}  // namespace vc
