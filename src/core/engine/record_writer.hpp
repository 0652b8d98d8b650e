// The text of a change record file.
#pragma once

#include <string>

#include "core/diag/problem.hpp"
#include "core/engine/change_record.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// Members in the record types' order, pretty layout (two spaces per level), `before`
// values nested in the same layout with their members in the document's order. A text
// or path that is not well-formed UTF-8, or a value nested too deep to read back,
// fails with the kind record.
Expected<std::string, FileError> record_text(const Record& record);

}  // namespace vc
