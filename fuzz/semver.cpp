// Versions come from the rules document and the update feed: a version that reads
// must print back as the same text, and compare equal to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/semver/semver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto v = vc::parse_semver(text);
  if (!v) return 0;
  if (vc::semver_text(*v) != text) std::abort();
  if (vc::compare_semver(*v, *v) != 0) std::abort();
  return 0;
}
