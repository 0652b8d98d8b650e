// Semantic Versioning 2.0.0: the strict grammar and the precedence order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// Numeric parts are kept as their digit text, so any length compares exactly.
struct SemVer {
  std::string major;
  std::string minor;
  std::string patch;
  std::vector<std::string> pre;    // pre-release identifiers, empty: a release
  std::vector<std::string> build;  // build metadata, no part in precedence
  bool operator==(const SemVer&) const = default;
};

// Whole text or nothing: no white space, no leading "v", no leading zeros.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: negative, zero or positive as a is lower than, equal to or above b.
// Build metadata is ignored, so 1.1.0+7 and 1.1.0 compare equal.
int compare_semver(const SemVer& a, const SemVer& b);

std::string semver_text(const SemVer& v);

}  // namespace vc
