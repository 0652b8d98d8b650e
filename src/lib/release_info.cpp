#include "lib/release_info.hpp"

#include "core/brand/brand.hpp"

namespace vc {

std::string release_info_text() {
  return "version " + app_version() + "\nupdate-public-key " + update_public_key() + "\nbuild " +
         (is_test_executable() ? "test" : "release") + "\n";
}

}  // namespace vc
