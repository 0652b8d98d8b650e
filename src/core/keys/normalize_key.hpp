// The key cleaner: what a paste from a mail, a chat or a web page leaves around a key.
#pragma once

#include <string>
#include <string_view>

namespace vc {

// Removes white space, control characters, the ASCII marks " ' , ` and U+200B, U+201C,
// U+201D, U+FEFF wherever they stand (curly single quotes stay), then one leading
// "bearer" (any case) with the colons right after it, and puts the key prefix in front
// unless the text already begins with it. Empty when nothing is left. Bytes that are
// not UTF-8 are kept, so the format check refuses them.
std::string normalize_key(std::string_view pasted);

}  // namespace vc
