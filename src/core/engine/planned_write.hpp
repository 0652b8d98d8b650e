// A list of file changes applied in order, undone again when one of them fails.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

struct PlannedWrite {
  std::filesystem::path path;
  std::optional<std::string> old;   // what the file holds now; none: it must not exist
  std::optional<std::string> new_;  // what it is to hold; none: delete it
  bool operator==(const PlannedWrite&) const = default;
};

// Where a failed list of writes leaves the files: the first failure, and for each
// write whether the file may still hold what it put there. That is so when the write
// changed the file and its undo could not take the change back (the file had changed
// again), and for the failing write itself when its content had landed before the
// failure showed. A write that had nothing to do left nothing in place.
struct PlannedWritesFailure {
  FileError error;
  std::vector<bool> in_place;  // one per write, in list order
};

// Applies the writes in list order; a write whose old and new bytes are equal leaves
// the file untouched. At the first failure the writes already made are undone, last
// first, each undo attempted whatever became of the others, and that failure is
// returned with what stayed in place.
Expected<void, PlannedWritesFailure> apply_planned_writes(const std::vector<PlannedWrite>& writes);

// apply_planned_writes for callers that need only the failure.
Expected<void, FileError> write_planned_files(const std::vector<PlannedWrite>& writes);

}  // namespace vc
