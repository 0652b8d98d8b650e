#include "platform/shell/assets.hpp"

#include <brotli/decode.h>

namespace vc::shell {

std::string mime_type_for(const std::string& path) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "json") return "application/json";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  if (ext == "woff") return "font/woff";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

std::optional<Asset> find_asset(const AssetTable& table, const std::string& path) {
  for (const auto& f : table.files) {
    if (path != f.path) continue;
    std::string out;
    BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!s) return std::nullopt;
    size_t avail_in = f.size;
    const uint8_t* next_in = f.data;
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      uint8_t buf[65536];
      size_t avail_out = sizeof buf;
      uint8_t* next_out = buf;
      r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
    }
    BrotliDecoderDestroyInstance(s);
    if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return Asset{std::move(out), mime_type_for(path)};
  }
  return std::nullopt;
}

std::string content_security_policy(const std::vector<std::string>& directives,
                                    const AssetTable& table, const std::string& path) {
  std::vector<std::string> hashes = table.global_script_hashes;
  if (auto it = table.page_script_hashes.find(path); it != table.page_script_hashes.end())
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  std::string csp;
  for (const auto& d : directives) {
    if (!csp.empty()) csp += "; ";
    csp += d;
  }
  if (!hashes.empty()) {
    // Hashes go on script-src; without one, it starts from the default sources.
    std::string script = "script-src 'self'";
    for (const auto& h : hashes) script += " '" + h + "'";
    csp += "; " + script;
  }
  return csp;
}

}  // namespace vc::shell
