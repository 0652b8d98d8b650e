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

// Applies the writes in list order; a write whose old and new bytes are equal leaves
// the file untouched. At the first failure the writes already made are undone, last
// first, each undo attempted whatever became of the others, and that failure is
// returned.
Expected<void, FileError> write_planned_files(const std::vector<PlannedWrite>& writes);

}  // namespace vc
