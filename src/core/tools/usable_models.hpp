// The models a tool may use: the service's ids of a known family, minus those the
// rules hide from the tool, in the usable order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/rules/rules.hpp"

namespace vc {

// ids: the service's model list in its order. The tool's hidden words in the rules are
// matched case-sensitively as leading parts of the ids as the service gave them.
// Sorted by compare_model_ids, each id once. Empty when nothing may be used.
std::vector<std::string> usable_models(const std::vector<std::string>& ids, const Rules& rules,
                                       std::string_view tool);

}  // namespace vc
