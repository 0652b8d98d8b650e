// A declared text argument of a call. The table has checked its presence and type;
// the empty text stands in should a body ever be reached without it.
#pragma once

#include <string>

#include "core/diag/problem.hpp"

namespace vc {

inline std::string text_arg(const Json& args, const char* name) {
  if (!args.is_object()) return {};
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace vc
