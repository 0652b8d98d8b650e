#include "platform/url/url.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>

#include "platform/base/ascii.hpp"

namespace vc {
namespace {

constexpr std::array<std::string_view, 6> kSpecialSchemes = {"http", "https", "ws", "wss", "ftp", "file"};

bool is_special(std::string_view scheme) {
  for (auto s : kSpecialSchemes)
    if (s == scheme) return true;
  return false;
}

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The text as the standard's parser sees it before its first state.
std::string preprocess(std::string_view text) {
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
  // The parser takes C strings; a NUL byte is never part of a host anyway.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::string input = preprocess(text);

  std::size_t colon = 0;
  while (colon < input.size() && scheme_char(input[colon], colon == 0)) ++colon;
  if (colon == 0 || colon >= input.size() || input[colon] != ':') return std::nullopt;
  const std::string scheme = ascii_lower(std::string_view(input).substr(0, colon));
  const bool special = is_special(scheme);

  std::string rest = input.substr(colon + 1);
  if (special) {
    // A backslash ends the authority just as a slash does, and "https:host" or
    // "https:///host" name the same host as "https://host".
    for (char& c : rest)
      if (c == '\\') c = '/';
    if (scheme != "file") {
      std::size_t slashes = 0;
      while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
      rest = "//" + rest.substr(slashes);
    }
  }
  if (rest.rfind("//", 0) != 0) return std::nullopt;  // no authority, so no host

  std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
  if (!url) return std::nullopt;
  const std::string whole = scheme + ":" + rest;
  if (curl_url_set(url.get(), CURLUPART_URL, whole.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;

  char* raw_host = nullptr;
  std::string host;
  const CURLUcode got = curl_url_get(url.get(), CURLUPART_HOST, &raw_host, 0);
  std::unique_ptr<char, CurlFree> held(raw_host);
  if (got == CURLUE_OK && raw_host) {
    host = raw_host;
  } else if (got != CURLUE_NO_HOST) {
    return std::nullopt;
  }
  if (special) host = ascii_lower(host);
  return UrlParts{scheme, host};
}

}  // namespace vc
