// Turns the text of a rules document into Rules, all or nothing.
#pragma once

#include <string>
#include <string_view>

#include "core/rules/rules.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The document is an object keyed by field name or an array of the fields in their
// declared order; a field it leaves out keeps its built-in value. A repeated field, a
// wrong type or anything but one JSON value rejects the whole document. The failure
// text describes the fault for developers; it is never shown to the user.
Expected<Rules, std::string> read_rules(std::string_view text);

}  // namespace vc
