#include "core/tools/cherry_import_link.hpp"

#include "core/brand/brand.hpp"
#include "platform/base/json_string.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {
namespace {

void append_member(std::string& out, std::string_view name, std::string_view value) {
  if (out.size() > 1) out += ',';
  append_json_string(out, name);
  out += ':';
  append_json_string(out, value);
}

// Written by hand so the member order and the escapes are exactly what Cherry Studio
// reads, whatever the JSON library would choose.
std::string provider_json(std::string_view origin, std::string_view key) {
  std::string out = "{";
  append_member(out, "id", brand().key);
  append_member(out, "name", brand().name);
  append_member(out, "type", "openai");
  append_member(out, "baseUrl", origin);
  append_member(out, "apiKey", key);
  out += '}';
  return out;
}

}  // namespace

std::string escape_base64_char(char c) {
  switch (c) {
    case '+': return "%2B";
    case '/': return "%2F";
    case '=': return "%3D";
    default: return std::string(1, c);
  }
}

std::string cherry_import_link(std::string_view origin, std::string_view key) {
  const std::string encoded = base64_encode(provider_json(origin, key));
  std::string link = "cherrystudio://providers/api-keys?v=1&data=";
  for (char c : encoded) link += escape_base64_char(c);
  return link;
}

}  // namespace vc
