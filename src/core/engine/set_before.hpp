// Putting a key's recorded `before` back into a file. An env variable gets back the very
// line the user wrote for it, from the backup, with its quotes, comment and "export ";
// written afresh, `KEY="value" # note` would come back as `KEY=value`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/doc/doc_error.hpp"
#include "core/doc/document.hpp"
#include "core/engine/change_record.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The backup's line for the field's variable (the last line defining it, without its
// line end) when it reads as the field's `before`, as this build reads it or as earlier
// builds did (their records hold `"value" # note` as the text "value" in quotes). None
// for any other field, or when the backup does not say so.
std::optional<std::string> backup_line_for(std::string_view backup, const Field& field);

// set_at_path with the field's `before`; in an env document the backup's line for it
// when backup_line_for finds one that the document can take.
Expected<void, DocError> set_before(Document& document, const Field& field, const std::optional<std::string>& backup);

}  // namespace vc
