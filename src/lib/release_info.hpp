// What the release script reads from the executable it ships, so that a release cannot
// say one version or key while the executable holds another.
#pragma once

#include <string>
#include <string_view>

namespace vc {

// `vellumcrest-desktop --release-info` prints release_info_text() and exits: no window,
// no display, nothing else read or written.
inline constexpr std::string_view kReleaseInfoFlag = "--release-info";

// Three lines: "version <running version>", "update-public-key <the Base64 key every
// update must verify against>", "build release" or "build test" (the test executable,
// whose key and version come from its environment).
std::string release_info_text();

}  // namespace vc
