/*
 * Reduces a URL text to its scheme and, for http, https, ws, wss and ftp, a normalized host.
 * parse_url_origin cleans the text, cuts off the scheme, narrows the rest to the authority and
 * drops user information and port; special_host turns what is left into the final host. The order
 * there matters: percent-decoding, UTS #46 mapping, the forbidden-character check, then the IPv4
 * reading, as each works on the result of the one before. A bad host or port ends the whole parse
 * with none.
 */
#include "platform/url/whatwg_url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/base/ascii.hpp"
#include "platform/base/hex.hpp"
#include "platform/base/utf8.hpp"

namespace vc {
namespace {

// Plain ASCII ranges: the result does not depend on the locale, and a negative char is allowed,
// which the <cctype> functions do not accept.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// The casts matter where char is signed: a UTF-8 byte of 0x80 or above would otherwise be
// negative, count as <= 0x20 and be cut from the ends.
std::string trimmed_input(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// A "%" without two hex digits after it stays as it is. There is one pass only: "%2541" becomes
// "%41", and the "%" left over is later refused as a forbidden character.
std::string percent_decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_digit_value(s[i + 1]), lo = hex_digit_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Applied after decoding and mapping, so an escaped delimiter is caught too: "a%2Fb" has become
// "a/b" by then and is refused.
bool forbidden_domain_code_point(unsigned char c) {
  if (c <= 0x1f || c == 0x7f) return true;
  switch (c) {
    case ' ': case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// UTS #46 ToASCII as the URL standard asks: no hyphen checks, no DNS length checks,
// not strict about STD3 rules, non-transitional.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  UErrorCode err = U_ZERO_ERROR;
  // Opened on the first call and kept until the process ends. If opening fails the pointer stays
  // null, and later calls return none as well.
  static UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                           UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                       &err);
  if (!idna) return std::nullopt;
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    // Reset for each attempt, because ICU functions do nothing when they are handed a code that
    // already holds a failure.
    err = U_ZERO_ERROR;
    const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                             static_cast<int32_t>(out.size()), &info, &err);
    // When the buffer is too small, n is the length needed, so the second attempt has room for the
    // name and a terminator.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err)) return std::nullopt;
    // err covers only the call itself; faults in the name arrive as bits in info.errors. The bits
    // listed here are tolerated, and one outside the list refuses the domain.
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if ((info.errors & ~kIgnored) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::nullopt;
}

// One part of an IPv4 address: decimal, octal with a leading 0, or hexadecimal after 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  // "010" gives 8 and "0x1f" gives 31, while "08" gives none because 8 is no octal digit. A bare
  // "0x" has no digits left to read and gives 0.
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : s) {
    int d = hex_digit_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
    if (value > (1ull << 40)) value = 1ull << 40;  // far beyond any valid part; no overflow
  }
  return value;
}

// Returns at least one part, even for empty text, so callers may use back() unchecked. The parts
// are views into s and must not outlive its text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts;
}

// Only the last label decides, with one trailing dot ignored. "a.1" therefore goes to ipv4_host
// and is refused there, not accepted as a name.
bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> ipv4_host(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills all the bytes the others leave. "1.2.3" has three parts, so spare is 2,
  // the 3 may be up to 65535, and the address is 1.2.0.3.
  const unsigned spare = static_cast<unsigned>(5 - numbers.size());
  if (numbers.back() >= (1ull << (8 * spare))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::optional<std::string> special_host(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.front() == '[') {
    // No IPv6 address is the service's domain: checked for its characters only.
    const std::string_view inside = input.substr(1, input.size() >= 2 ? input.size() - 2 : 0);
    // The shortest form accepted is "[::]", hence the minimum of four characters.
    if (input.size() < 4 || input.back() != ']' || inside.find(':') == std::string_view::npos) return std::nullopt;
    for (char c : inside)
      if (hex_digit_value(c) < 0 && c != ':' && c != '.') return std::nullopt;
    return ascii_lower(input);
  }
  const std::string domain = lossy_utf8(percent_decoded(input));
  auto ascii = domain_to_ascii(domain);
  // Mapping can remove characters, so input that was not empty, such as a lone soft hyphen, can
  // still end as an empty host.
  if (!ascii || ascii->empty()) return std::nullopt;
  for (unsigned char c : *ascii)
    if (forbidden_domain_code_point(c)) return std::nullopt;
  if (ends_in_a_number(*ascii)) return ipv4_host(*ascii);
  return ascii;
}

bool valid_port(std::string_view port) {
  if (port.empty()) return true;
  std::uint32_t value = 0;
  for (char c : port) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

}  // namespace

std::optional<UrlOrigin> parse_url_origin(std::string_view text) {
  // rest and authority below are views into this string; the scheme and host returned are strings
  // of their own.
  const std::string input = trimmed_input(text);
  std::size_t i = 0;
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  while (i < input.size() && (is_alpha(input[i]) || is_digit(input[i]) || input[i] == '+' || input[i] == '-' ||
                              input[i] == '.'))
    ++i;
  if (i == input.size() || input[i] != ':') return std::nullopt;
  UrlOrigin url;
  url.scheme = ascii_lower(std::string_view(input).substr(0, i));
  std::string_view rest = std::string_view(input).substr(i + 1);
  // For these schemes host stays unset, so a caller must test it before use.
  if (!special_scheme(url.scheme) || url.scheme == "file") return url;

  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const auto end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  // Finds the colon before the port. Colons inside brackets belong to an IPv6 address, so
  // "[::1]:443" is split after the "]".
  for (std::size_t k = 0; k < authority.size(); ++k) {
    if (authority[k] == '[') in_brackets = true;
    else if (authority[k] == ']') in_brackets = false;
    else if (authority[k] == ':' && !in_brackets) {
      colon = k;
      break;
    }
  }
  if (colon != std::string_view::npos && !valid_port(authority.substr(colon + 1))) return std::nullopt;
  auto host = special_host(authority.substr(0, colon));
  if (!host) return std::nullopt;
  url.host = std::move(*host);
  return url;
}

}  // namespace vc
