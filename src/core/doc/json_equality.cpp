#include "core/doc/json_equality.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace vc {
namespace {

bool is_integer(const Json& v) { return v.is_number_integer(); }

bool integers_equal(const Json& a, const Json& b) {
  const bool a_neg = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
  const bool b_neg = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
  if (a_neg != b_neg) return false;
  if (a_neg) return a.get<std::int64_t>() == b.get<std::int64_t>();
  return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

bool floats_equal(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

bool objects_equal(const Json& a, const Json& b) {
  if (a.size() != b.size()) return false;
  // Small objects (the usual case) are matched directly; larger ones through an index,
  // so the comparison stays linear.
  if (a.size() <= 8) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !json_equal(it.value(), *other)) return false;
    }
    return true;
  }
  std::unordered_map<std::string_view, const Json*> index;
  index.reserve(b.size());
  for (auto it = b.begin(); it != b.end(); ++it) index.emplace(it.key(), &it.value());
  for (auto it = a.begin(); it != a.end(); ++it) {
    auto other = index.find(it.key());
    if (other == index.end() || !json_equal(it.value(), *other->second)) return false;
  }
  return true;
}

}  // namespace

bool json_equal(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (is_integer(a) != is_integer(b)) return false;
    if (is_integer(a)) return integers_equal(a, b);
    return floats_equal(a.get<double>(), b.get<double>());
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object:
      return objects_equal(a, b);
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!json_equal(a[i], b[i])) return false;
      return true;
    }
    case Json::value_t::string:
      return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return a.get<bool>() == b.get<bool>();
    case Json::value_t::null:
      return true;
    default:
      return a == b;
  }
}

}  // namespace vc
