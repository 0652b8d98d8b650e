// The part of the WHATWG URL parser that trust checks read: the scheme and the host,
// found and serialized as a browser finds them (a backslash ends the authority, the last
// "@" ends the user information, the host is percent-decoded, mapped by UTS #46 and
// lower-cased, and a numeric host is read as an IPv4 address).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct UrlOrigin {
  std::string scheme;               // lower-case, without ":"
  std::optional<std::string> host;  // serialized; none when the URL has no host
};

// None when the text is no URL: no scheme, an empty or invalid host of a special scheme,
// or a port that is not a number up to 65535. An IPv6 host is kept in its brackets as
// written (lower-cased) when it holds only hex digits, colons and dots, and is not
// otherwise checked; hosts of non-special schemes and of file URLs are not read.
std::optional<UrlOrigin> parse_url_origin(std::string_view text);

}  // namespace vc
