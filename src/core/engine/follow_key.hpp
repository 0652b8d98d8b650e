// Keys that follow the application's choice (the model, the model list, the gateway
// key): restore reverts them whenever the file still holds another value of ours, and a
// second run keeps their first `before` even when the user changed them in between.
#pragma once

#include "core/doc/key_path.hpp"

namespace vc {

bool is_follow_key(const KeyPath& path);

}  // namespace vc
