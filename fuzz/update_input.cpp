// What the update feed and its signature bring in from outside: the feed manifest, the
// .minisig file, a public-key file and the URLs the trust checks read. None may crash;
// a host that reads never holds a character that would end or split an authority.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/minisign/minisign.hpp"
#include "platform/updater/feed.hpp"
#include "platform/url/whatwg_url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)vc::parse_feed_manifest(text);
      break;
    case 1:
      if (auto sig = vc::parse_minisign_signature_file(text)) {
        if (sig->trusted_comment.find('\n') != std::string::npos) std::abort();
        (void)vc::trusted_comment_field(sig->trusted_comment, "version");
      }
      break;
    case 2:
      (void)vc::parse_minisign_public_key_file(text);
      (void)vc::decode_minisign_public_key(text);
      break;
    default:
      if (auto url = vc::parse_url_origin(text); url && url->host) {
        if (url->host->empty()) std::abort();
        const bool bracketed = url->host->front() == '[';
        for (unsigned char c : *url->host)
          if (c <= 0x20 || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@' || (c == ':' && !bracketed))
            std::abort();
      }
      break;
  }
  return 0;
}
