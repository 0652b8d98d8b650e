/*
 * Orders two versions by semantic precedence and, on a tie, by their build identifiers from left
 * to right.
 */
#include "platform/updater/update_version.hpp"

#include <algorithm>
#include <string_view>

namespace vc {
namespace {

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Numbers are compared as text, so their length cannot overflow: zeros are stripped, then the
// longer one is larger, as "10" is above "9". "7" and "007" tie by value, and the shorter ranks
// lower. An all-zero identifier strips to an empty text, below other numbers.
int compare_build_identifiers(std::string_view a, std::string_view b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na != nb) return na ? -1 : 1;
  if (!na) return sign(a.compare(b));
  std::string_view va = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  std::string_view vb = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
  if (int c = sign(va.compare(vb))) return c;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace

int compare_update_versions(const SemVer& a, const SemVer& b) {
  if (int c = compare_semver(a, b)) return c;
  const std::size_t n = std::min(a.build.size(), b.build.size());
  for (std::size_t i = 0; i < n; ++i)
    if (int c = compare_build_identifiers(a.build[i], b.build[i])) return c;
  if (a.build.size() == b.build.size()) return 0;
  return a.build.size() < b.build.size() ? -1 : 1;
}

}  // namespace vc
