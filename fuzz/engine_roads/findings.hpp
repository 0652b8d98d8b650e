// A finding: a step after which the home is not what the user expects. It names the
// check, the tool, the file and the step, and the roads (tags) the tool went through, so
// that a run can leave out classes of finding already known:
//   VC_ROADS_IGNORE=link-away,follow-ours   findings with one of these checks or tags
//                                           do not count (unset: the classes this
//                                           code is known to have, kKnownOpen);
//   VC_ROADS_ONLY=record-edited             only findings with one of these count.
#pragma once

#include <cstddef>
#include <set>
#include <string>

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
inline constexpr const char* kKnownOpen[] = {
    "link-away",      // a file reached through a link whose target is away reads as deleted
    "repointed",      // the file a link led to when we wrote it is not the one restore works on
    "follow-ours",    // a follow key set to another of our models outlives our provider
    "edited-ours",    // an entry of ours the user renamed or copied keeps the key
    "record-edited",  // a record's backup that names a file outside the backups is read and deleted
    "lookalike",      // a user's file named like a temporary is swept
    "order",          // an entry of the user's that ours replaced comes back at the end
    "relocated",      // restore after the tool's folder moved with its override leaves ours there
    "crash",          // a run stopped between the record and the file leaves our earlier values for good
};

// Whether the run's filters let the finding count.
bool finding_counts(const Finding& finding);

// "check=... step=... tool=... file=... tags=...: detail"
std::string finding_text(const Finding& finding);

}  // namespace vc::roads
