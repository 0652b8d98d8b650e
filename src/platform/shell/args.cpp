#include "platform/shell/args.hpp"

#include <limits>

namespace vc::shell {
namespace {

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::string: return "a string";
    case ArgType::boolean: return "a boolean";
    case ArgType::int32: return "a 32-bit integer";
    case ArgType::any: return "a value";
  }
  return "a value";
}

bool fits(ArgType t, const nlohmann::ordered_json& v) {
  switch (t) {
    case ArgType::string: return v.is_string();
    case ArgType::boolean: return v.is_boolean();
    case ArgType::int32:
      if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
      if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
      }
      return false;
    case ArgType::any: return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const nlohmann::ordered_json& args) {
  if (!args.is_object()) return "invalid args for command " + command + ": expected an object";
  for (const auto& spec : specs) {
    auto it = args.find(spec.name);
    // A null counts as missing, as it does for an optional argument.
    if (it == args.end() || it->is_null()) {
      if (spec.optional) continue;
      return "invalid args `" + spec.name + "` for command `" + command + "`: command " + command +
             " missing required key " + spec.name;
    }
    if (!fits(spec.type, *it))
      return "invalid args `" + spec.name + "` for command `" + command + "`: expected " + type_name(spec.type);
  }
  return std::nullopt;
}

}  // namespace vc::shell
