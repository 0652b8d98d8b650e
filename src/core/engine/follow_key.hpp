// Keys that follow the application's choice (the model, the model list, the gateway
// key): a second run keeps their first `before` even when the user changed them in
// between. Restore reverts one where it still holds our value, or where its value only
// works through a provider of ours (our_provider.hpp); any other value is the user's.
#pragma once

#include "core/doc/key_path.hpp"

namespace vc {

bool is_follow_key(const KeyPath& path);

}  // namespace vc
