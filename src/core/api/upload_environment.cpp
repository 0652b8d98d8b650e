#include "core/api/upload_environment.hpp"

#include "core/brand/brand.hpp"
#include "core/tools/tool_catalogue.hpp"

namespace vc {

std::string upload_tool_state(const std::optional<std::string>& flag_word, bool connected, bool installed) {
  if (flag_word) return *flag_word;
  if (connected) return "connected";
  if (installed) return "installed";
  return "missing";
}

LogFields upload_environment_fields(const std::function<std::string(std::string_view tool)>& state_of) {
  LogFields fields;
  fields.emplace_back("version", app_version());
  for (std::string_view tool : kToolCodes) fields.emplace_back(std::string(tool), state_of(tool));
  return fields;
}

}  // namespace vc
