// Values we write whole (a list of model entries, a provider object) often gain entries
// of the tool's or the user's own afterwards. The record keeps a fingerprint of every
// entry we wrote, so restore can take out exactly ours and leave theirs.
#pragma once

#include <optional>

#include "core/doc/document.hpp"
#include "core/doc/doc_error.hpp"
#include "core/doc/key_path.hpp"
#include "core/engine/change_record.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The entries of a value we write: for an object, each member's entries by name (a
// member that is neither object nor array is its fingerprint); for an array, each
// element in order: an object's entries, any other element's fingerprint. None for any
// other value, which is one entry.
std::optional<Json> entry_fingerprints(const Json& value);

// Takes our entries out of the field's current value and puts back what our whole
// write replaced: an entry still exactly as we wrote it goes back to what it was
// before (or goes), so does a list entry that holds the "id" of one we added, members
// of the value before that we dropped return (list elements in their old place), and
// whatever else someone added or changed since stays. Does nothing when the field has no
// recorded entries, its value is gone or is no longer of the kind we wrote.
Expected<void, DocError> revert_our_entries(Document& document, const Field& field);

// What the field would hold after revert_our_entries, as the user's own value of the
// key (null: nothing). None when entries do not apply (see above).
std::optional<Json> value_without_our_entries(const Document& document, const Field& field);

}  // namespace vc
