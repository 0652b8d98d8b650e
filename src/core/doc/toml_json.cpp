#include "core/doc/toml_json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vc {
namespace {

std::optional<Json> table_to_json(const toml::Item& table) {
  Json out = Json::object();
  for (const auto& [key, item] : table.entries()) {
    auto v = toml_to_json(item);
    if (!v) return std::nullopt;
    out[std::string(key)] = std::move(*v);
  }
  return out;
}

std::optional<Json> elements_to_json(const toml::Item& list) {
  Json out = Json::array();
  for (const auto& item : list.elements()) {
    auto v = toml_to_json(item);
    if (!v) return std::nullopt;
    out.push_back(std::move(*v));
  }
  return out;
}

template <class T>
std::optional<Json> scalar(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return Json(*v);
}

}  // namespace

std::optional<Json> toml_value_to_json(const toml::Item& item) {
  switch (item.kind()) {
    case toml::Kind::table:
    case toml::Kind::array_of_tables:
      return std::nullopt;
    case toml::Kind::inline_table:
      return table_to_json(item);
    case toml::Kind::array:
      return elements_to_json(item);
    case toml::Kind::string:
      return scalar(item.string());
    case toml::Kind::integer:
      return scalar(item.integer());
    case toml::Kind::floating: {
      const auto f = item.floating();
      if (!f) return std::nullopt;
      if (!std::isfinite(*f)) return Json(nullptr);
      return Json(*f);
    }
    case toml::Kind::boolean:
      return scalar(item.boolean());
    case toml::Kind::offset_datetime:
    case toml::Kind::local_datetime:
    case toml::Kind::local_date:
    case toml::Kind::local_time:
      return Json(std::string(item.raw()));
  }
  return std::nullopt;
}

std::optional<Json> toml_to_json(const toml::Item& item) {
  switch (item.kind()) {
    case toml::Kind::table: return table_to_json(item);
    case toml::Kind::array_of_tables: return elements_to_json(item);
    default: return toml_value_to_json(item);
  }
}

toml::NewValue json_to_toml(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return {value.get<bool>()};
    case Json::value_t::number_integer:
      return {value.get<std::int64_t>()};
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return {static_cast<std::int64_t>(u)};
      }
      return {static_cast<double>(u)};
    }
    case Json::value_t::number_float:
      return {value.get<double>()};
    case Json::value_t::string:
      return {value.get<std::string>()};
    case Json::value_t::array: {
      toml::NewValue::Array out;
      out.reserve(value.size());
      for (const auto& e : value) out.push_back(json_to_toml(e));
      return {std::move(out)};
    }
    case Json::value_t::object: {
      toml::NewValue::Table out;
      out.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {
        out.push_back(toml::NewMember{it.key(), json_to_toml(it.value())});
      }
      return {std::move(out)};
    }
    default:  // null (and binary, which no configuration value holds): TOML has no null
      return {std::string()};
  }
}

}  // namespace vc
