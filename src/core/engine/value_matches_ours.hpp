// Whether a recorded key still holds what the application put there.
#pragma once

#include <optional>

#include "core/doc/document.hpp"
#include "core/engine/change_record.hpp"

namespace vc {

// Absent: ours only when the application removed it (`ours` null). Present: ours only
// when its fingerprint is exactly the recorded one, or the earlier run's value that a
// stopped run's record still names (`earlier_ours`).
bool value_matches_ours(const Document& document, const Field& field);

// The same judgement of the value found at the field's path (none: absent).
bool value_matches_ours(const std::optional<Json>& current, const Field& field);

}  // namespace vc
