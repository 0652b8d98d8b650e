// A value of ours written whole under a name (a provider table, a model entry) that the
// user renamed or duplicated under the same parent: the copy holds the key and our
// address as much as the original did.
#pragma once

#include "core/doc/document.hpp"
#include "core/engine/change_record.hpp"

namespace vc {

// Removes every member beside a field's value that no field of the file names and that
// holds all the members of a whole object of ours (the field's recorded entries) just
// as we wrote them, whatever the user added to it; its "name", a label, may differ. A
// member that differs from ours in any other one is left: it may be the user's own.
void remove_renamed_copies(Document& document, const FileRecord& file);

}  // namespace vc
