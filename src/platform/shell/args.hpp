// Argument checks done by the shell before a command body runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vc::shell {

enum class ArgType { string, boolean, int32, any };

struct ArgSpec {
  std::string name;
  ArgType type = ArgType::string;
  bool optional = false;
};

// None when the arguments fit; else the shell's rejection text.
std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const nlohmann::ordered_json& args);

}  // namespace vc::shell
