// The updater's order of versions: semantic-version precedence, then build metadata, so
// that two different versions never count as the same.
#pragma once

#include "platform/semver/semver.hpp"

namespace vc {

// Negative, zero or positive as a is lower than, equal to or above b. Build metadata
// decides last: none ranks below any; identifiers compare pairwise (numbers by value,
// then the one with fewer leading zeros first; numbers below other identifiers; others
// by their bytes); a list that is a prefix of the other ranks lower.
int compare_update_versions(const SemVer& a, const SemVer& b);

}  // namespace vc
