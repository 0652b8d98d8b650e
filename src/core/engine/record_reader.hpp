// The strict reader of change record files.
#pragma once

#include <string_view>

#include "core/diag/problem.hpp"
#include "core/engine/change_record.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// Nesting deeper than this is refused by the reader and never written by the writer,
// so a record file can neither exhaust the stack nor be written unreadable.
inline constexpr int kMaxRecordDepth = 128;

// One JSON value describing a Record, with only white space around it. Members are
// matched exactly; unknown members are skipped, a known member given twice fails; an
// array holding every member's value in order stands for an object (a field's
// `ours_entries`, the last of its members, may be left out of it). `backup`, `before`,
// `ours` and `ours_entries` may be missing (null). Any failure is the kind record.
Expected<Record, FileError> parse_record(std::string_view text);

// parse_record of the record file of `tool`. A record naming another tool (a copied or
// hand-edited file) is the kind record too: read as its own, a restore of this tool
// would remove the other tool's record and leave its files holding our values.
Expected<Record, FileError> parse_tool_record(std::string_view text, std::string_view tool);

// parse_tool_record for a reader that never looks at what a key held first (the status):
// every field's `before` is checked as strictly and left null instead of being built, as
// it can hold a whole list of the user's entries. Fails exactly where parse_tool_record
// fails.
Expected<Record, FileError> parse_tool_record_without_before(std::string_view text, std::string_view tool);

}  // namespace vc
