#include "platform/toml/value_writer.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "platform/toml/syntax.hpp"

namespace vc::toml::detail {
namespace {

void write_float(std::string& out, double d) {
  if (std::isnan(d)) {
    out += std::signbit(d) ? "-nan" : "nan";
    return;
  }
  if (std::isinf(d)) {
    out += d < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out += text;
  // TOML needs a fraction or an exponent to tell a float from an integer.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

bool writable(const NewValue& v, int depth) {
  if (depth > kMaxNewValueDepth) return false;
  if (const auto* s = std::get_if<std::string>(&v.v)) return valid_utf8(*s);
  if (const auto* a = std::get_if<NewValue::Array>(&v.v)) {
    for (const NewValue& e : *a)
      if (!writable(e, depth + 1)) return false;
    return true;
  }
  if (const auto* t = std::get_if<NewValue::Table>(&v.v)) {
    std::unordered_set<std::string_view> seen;
    for (const auto& [key, value] : *t) {
      if (!valid_utf8(key) || !seen.insert(key).second || !writable(value, depth + 1)) return false;
    }
  }
  return true;
}

bool nests_within(const NewValue& v, int levels) {
  if (levels < 1) return false;
  if (const auto* a = std::get_if<NewValue::Array>(&v.v)) {
    for (const NewValue& e : *a)
      if (!nests_within(e, levels - 1)) return false;
  } else if (const auto* t = std::get_if<NewValue::Table>(&v.v)) {
    for (const auto& member : *t)
      if (!nests_within(member.value, levels - 1)) return false;
  }
  return true;
}

void write_value(std::string& out, const NewValue& v) {
  if (const auto* s = std::get_if<std::string>(&v.v)) {
    write_basic_string(out, *s);
  } else if (const auto* i = std::get_if<std::int64_t>(&v.v)) {
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&v.v)) {
    write_float(out, *d);
  } else if (const auto* b = std::get_if<bool>(&v.v)) {
    out += *b ? "true" : "false";
  } else if (const auto* a = std::get_if<NewValue::Array>(&v.v)) {
    out += '[';
    for (std::size_t k = 0; k < a->size(); ++k) {
      if (k) out += ", ";
      write_value(out, (*a)[k]);
    }
    out += ']';
  } else if (const auto* t = std::get_if<NewValue::Table>(&v.v)) {
    if (t->empty()) {
      out += "{}";
      return;
    }
    out += "{ ";
    for (std::size_t k = 0; k < t->size(); ++k) {
      if (k) out += ", ";
      write_key(out, (*t)[k].key);
      out += " = ";
      write_value(out, (*t)[k].value);
    }
    out += " }";
  }
}

}  // namespace vc::toml::detail
