// The link with which Cherry Studio imports a provider: its own URL scheme carrying the
// service's base URL and the key as Base64 JSON.
#pragma once

#include <string>
#include <string_view>

namespace vc {

// The escaped form of one character of the Base64 text: + / = as %2B %2F %3D.
std::string escape_base64_char(char c);

// "cherrystudio://providers/api-keys?v=1&data=" and the escaped Base64 of the compact
// JSON {id, name, type "openai", baseUrl = origin as held, apiKey = key}.
std::string cherry_import_link(std::string_view origin, std::string_view key);

}  // namespace vc
