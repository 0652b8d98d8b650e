// Whether a recorded key still holds what the application put there.
#pragma once

#include "core/doc/document.hpp"
#include "core/engine/change_record.hpp"

namespace vc {

// Absent: ours only when the application removed it (`ours` null). Present: ours only
// when its fingerprint is exactly the recorded one.
bool value_matches_ours(const Document& document, const Field& field);

}  // namespace vc
