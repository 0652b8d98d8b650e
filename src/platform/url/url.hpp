// The parts of a URL the application judges: its scheme and host, read the way the
// WHATWG URL standard reads them, which is how the tools themselves resolve a base URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct UrlParts {
  std::string scheme;  // lower-cased
  std::string host;    // lower-cased for http, https, ws, wss, ftp and file; may be empty
  bool operator==(const UrlParts&) const = default;
};

// None when the text is not an absolute URL with an authority. Leading and trailing
// control characters and spaces are dropped and tabs and line breaks removed, as the
// standard does; for the special schemes a backslash counts as a slash and any number
// of slashes may follow the colon. The port, user information, path, query and
// fragment are checked but not returned.
std::optional<UrlParts> parse_url(std::string_view text);

}  // namespace vc
