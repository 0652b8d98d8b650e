#include "core/engine/path_text.hpp"

#include "platform/base/utf8.hpp"

namespace vc {

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace vc
