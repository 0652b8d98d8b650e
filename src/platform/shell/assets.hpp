// The page's files, held brotli-compressed in the executable and found by exact path.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vc::shell {

struct EmbeddedAsset {
  const char* path;  // absolute, e.g. "/index.html"
  const unsigned char* data;
  std::size_t size;  // compressed
};

struct AssetTable {
  std::vector<EmbeddedAsset> files;
  // SHA-256 hashes of inline scripts, as CSP sources ('sha256-...'): for every page, and per page.
  std::vector<std::string> global_script_hashes;
  std::map<std::string, std::vector<std::string>> page_script_hashes;
};

struct Asset {
  std::string bytes;
  std::string mime_type;
};

// The decompressed file at exactly this path, or none.
std::optional<Asset> find_asset(const AssetTable& table, const std::string& path);

// The policy text sent with a page: the directives, with the script hashes the shell adds.
std::string content_security_policy(const std::vector<std::string>& directives,
                                    const AssetTable& table, const std::string& path);

std::string mime_type_for(const std::string& path);

}  // namespace vc::shell
