// Placeholder until the rules reader lands.
#include "core/rules/rules.hpp"

namespace vc {

Rules default_rules() { return Rules{}; }

}  // namespace vc
