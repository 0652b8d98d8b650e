#pragma once

#include <string>

namespace vc::shell {

// The one script the shell injects into every page: the command bridge and events.
const std::string& bridge_script();
// Its CSP source form, 'sha256-<base64>' without the quotes.
std::string bridge_script_hash();

}  // namespace vc::shell
