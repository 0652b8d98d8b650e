// The update feed's manifest: {"version", "notes", "pub_date", "platforms": {"linux-x86_64":
// {"url", "signature"}}}. Only this platform's entry is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

inline constexpr std::string_view kFeedPlatform = "linux-x86_64";

struct FeedManifest {
  std::string version;    // as the feed writes it
  std::string url;        // the archive
  std::string signature;  // Base64 of the archive's .minisig file
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// Fails (with a text for developers) when the text is not one JSON object, or a field
// this platform needs is missing or not a text. `notes` and `pub_date` are read when
// they are texts and ignored otherwise.
Expected<FeedManifest, std::string> parse_feed_manifest(std::string_view text);

}  // namespace vc
