// The system's URL opener: hands an address to the user's default handler.
#pragma once

#include <string>

#include "platform/base/expected.hpp"

namespace vc {

Expected<void, std::string> open_url(const std::string& url);

}  // namespace vc
