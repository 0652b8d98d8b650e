// The JSON value model of a tree's values, and the text of new scalars.
#include "platform/jsonc/conversion.hpp"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/base/fatal.hpp"
#include "platform/base/hex.hpp"
#include "platform/base/json_string.hpp"
#include "platform/base/utf8.hpp"

namespace vc::jsonc {
namespace detail {
namespace {

unsigned read_u16(std::string_view body, std::size_t i) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = v << 4 | static_cast<unsigned>(hex_digit_value(body[i + k]));
  return v;
}

// The locale-independent strtod, for the ranges std::from_chars reports as out of range.
double strtod_c(const std::string& text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

void decode_string_body(std::string_view body, std::string& out) {
  out.reserve(out.size() + body.size());
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t bs = body.find('\\', i);
    if (bs == std::string_view::npos) {
      out.append(body.substr(i));
      return;
    }
    out.append(body.substr(i, bs - i));
    const char e = body[bs + 1];
    i = bs + 2;
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp = read_u16(body, i);
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A high surrogate counts only with the low one right after it.
          if (i + 6 <= body.size() && body[i] == '\\' && body[i + 1] == 'u') {
            const std::uint32_t low = read_u16(body, i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            } else {
              cp = kReplacementChar;
            }
          } else {
            cp = kReplacementChar;
          }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          cp = kReplacementChar;
        }
        append_utf8(out, cp);
        break;
      }
      default: out += e; break;  // " \ /
    }
  }
}

bool body_equals(std::string_view body, std::string_view name) {
  if (body.size() < name.size()) return false;  // decoding only shortens
  if (body.find('\\') == std::string_view::npos) return body == name;
  std::string decoded;
  decode_string_body(body, decoded);
  return decoded == name;
}

Json number_value(std::string_view raw) {
  const char* first = raw.data();
  const char* last = raw.data() + raw.size();
  if (raw.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t i = 0;
    auto r = std::from_chars(first, last, i);
    if (r.ec == std::errc() && r.ptr == last) return Json(i);
    if (raw[0] != '-') {
      std::uint64_t u = 0;
      r = std::from_chars(first, last, u);
      if (r.ec == std::errc() && r.ptr == last) return Json(u);
    }
  }
  double d = 0;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc::result_out_of_range) d = strtod_c(std::string(raw));
  return Json(d);
}

void write_string(std::string& out, std::string_view s) {
  if (valid_utf8(s)) return append_json_string(out, s);
  append_json_string(out, lossy_utf8(s));
}

void write_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: out += number_text(value); break;
    case Json::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
    default: fatal("write_scalar: not a scalar");
  }
}

}  // namespace detail

std::string number_text(const Json& number) {
  char buf[40];
  char* end = buf;
  switch (number.type()) {
    case Json::value_t::number_integer:
      end = std::to_chars(buf, buf + sizeof buf, number.get<std::int64_t>()).ptr;
      return std::string(buf, end);
    case Json::value_t::number_unsigned:
      end = std::to_chars(buf, buf + sizeof buf, number.get<std::uint64_t>()).ptr;
      return std::string(buf, end);
    case Json::value_t::number_float: {
      const double d = number.get<double>();
      if (!std::isfinite(d)) return "null";
      end = std::to_chars(buf, buf + sizeof buf, d).ptr;
      std::string text(buf, end);
      // to_chars writes the exponent as e+07; JSON's shortest form is e7.
      const std::size_t e = text.find('e');
      if (e != std::string::npos) {
        std::size_t digits = e + 1;
        if (text[digits] == '+') text.erase(digits, 1);
        if (text[digits] == '-') ++digits;
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
      } else if (text.find('.') == std::string::npos) {
        text += ".0";  // "2" would read back as an integer, a different value
      }
      return text;
    }
    default: fatal("number_text: not a number");
  }
}

Json to_json(const Tree& tree, Id id) {
  const Node& nd = tree.node(id);
  const std::string_view raw = tree.raw(id);
  switch (nd.kind) {
    case Kind::null: return Json(nullptr);
    case Kind::boolean: return Json(raw[0] == 't');
    case Kind::number: return detail::number_value(raw);
    case Kind::string: {
      std::string s;
      detail::decode_string_body(raw.substr(1, raw.size() - 2), s);
      return Json(std::move(s));
    }
    case Kind::array: {
      Json arr = Json::array();
      for (Id c = tree.first_child(id); c != no_node; c = tree.next_sibling(c)) {
        arr.push_back(to_json(tree, c));
      }
      return arr;
    }
    case Kind::object: break;
  }
  // A repeated name keeps its first place and takes the last value, as nlohmann's own
  // reader does. Small objects look names up in place; large ones through an index, so
  // conversion stays linear.
  Json obj = Json::object();
  auto& members = obj.get_ref<Json::object_t&>();
  using Container = Json::object_t::Container;
  auto& list = static_cast<Container&>(members);
  const bool indexed = tree.child_count(id) > 16;
  std::unordered_map<std::string, std::size_t> index;
  for (Id c = tree.first_child(id); c != no_node; c = tree.next_sibling(c)) {
    std::string name = member_name(tree, c);
    Json value = to_json(tree, c);
    if (indexed) {
      auto [it, fresh] = index.try_emplace(name, list.size());
      if (fresh) {
        list.emplace_back(std::move(name), std::move(value));
      } else {
        list[it->second].second = std::move(value);
      }
    } else {
      members[std::move(name)] = std::move(value);
    }
  }
  return obj;
}

}  // namespace vc::jsonc
