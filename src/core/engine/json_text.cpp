#include "core/engine/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vc {
namespace {

std::string double_text(double v) {
  if (!std::isfinite(v)) return "null";
  const bool negative = std::signbit(v);
  std::string out = negative ? "-" : "";
  if (v == 0) return out + "0.0";

  // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  const int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());

  // The value is 0.d1d2... x 10^point.
  const int n = static_cast<int>(digits.size());
  const int point = exp10 + 1;
  if (point > -5 && point <= 16) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(point - n), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(point));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += std::to_string(exp10);
  return out;
}

void append_compact(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        append_compact(out, member);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ',';
        first = false;
        append_compact(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: append_json_string(out, v.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: out += json_number_text(v); return;
    default: out += "null"; return;
  }
}

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

}  // namespace

void append_pretty_json_text(std::string& out, const Json& v, int level) {
  if (v.is_object() && !v.empty()) {
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : v.items()) {
      if (!first) out += ",\n";
      first = false;
      indent(out, level + 1);
      append_json_string(out, key);
      out += ": ";
      append_pretty_json_text(out, member, level + 1);
    }
    out += '\n';
    indent(out, level);
    out += '}';
    return;
  }
  if (v.is_array() && !v.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& element : v) {
      if (!first) out += ",\n";
      first = false;
      indent(out, level + 1);
      append_pretty_json_text(out, element, level + 1);
    }
    out += '\n';
    indent(out, level);
    out += ']';
    return;
  }
  append_compact(out, v);  // scalars, [] and {}
}

std::string json_number_text(const Json& number) {
  switch (number.type()) {
    case Json::value_t::number_integer: return std::to_string(number.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(number.get<std::uint64_t>());
    case Json::value_t::number_float: return double_text(number.get<double>());
    default: return "null";
  }
}

std::string compact_json_text(const Json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

void append_compact_json_text(std::string& out, const Json& value) { append_compact(out, value); }

std::string pretty_json_text(const Json& value) {
  std::string out;
  append_pretty_json_text(out, value, 0);
  return out;
}

}  // namespace vc
