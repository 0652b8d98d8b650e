// Whether a file holds what the user expects of it after a restore: their value (with
// the values they left open, the lists whose order they cannot foresee and the whole
// values of ours they edited read as such), their comments, and their very bytes where
// those are known.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine_roads/model.hpp"

namespace vc::roads {

struct Mismatch {
  std::string detail;
  std::set<std::string> tags;  // the roads the difference lies on (follow-ours, edited-ours, order)
};

// `bytes`: the file as it is (none: no regular file there).
std::optional<Mismatch> compare_view(const FileView& view, const std::optional<std::string>& bytes);

}  // namespace vc::roads
