// A finding: a step after which the home is not what the user expects. It names the
// check, the tool, the file and the step, and the roads (tags) the tool went through, so
// that a run can leave out classes of finding already known:
//   VC_ROADS_IGNORE=link-away,follow-ours   findings with one of these checks or tags
//                                           do not count (unset: the classes this
//                                           code is known to have, kKnownOpen);
//   VC_ROADS_ONLY=record-edited             only findings with one of these count.
#pragma once

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace vc::roads {

struct Finding {
  std::string check;
  std::size_t step = 0;  // 1-based
  std::string tool;
  std::string file;
  std::set<std::string> tags;
  std::string detail;
};

// The classes of finding the code is known to have while their mends are under way, so
// that the test command stays green meanwhile; each mend takes its class off this list.
// VC_ROADS_IGNORE, when set (even empty), takes its place.
// None now: every class found so far is mended, each with its tests (the findings in
// fuzz/findings/engine_roads among them).
inline constexpr std::array<std::string_view, 0> kKnownOpen{};

// Whether the run's filters let the finding count.
bool finding_counts(const Finding& finding);

// "check=... step=... tool=... file=... tags=...: detail"
std::string finding_text(const Finding& finding);

}  // namespace vc::roads
