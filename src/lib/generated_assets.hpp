// What the build embeds in the executable: the page's files, the default window icon
// and the application configuration text (desktop.conf.json).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shell/assets.hpp"

namespace vc {

shell::AssetTable embedded_assets();
std::vector<std::uint8_t> default_icon_rgba();
const char* desktop_config_json();

}  // namespace vc
