#include "core/api/reply_json.hpp"

namespace vc {
namespace {

// A first pass that only checks the syntax and counts the nesting.
class DepthCheck {
 public:
  using J = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(J::number_integer_t) { return true; }
  bool number_unsigned(J::number_unsigned_t) { return true; }
  bool number_float(J::number_float_t, const J::string_t&) { return true; }
  bool string(J::string_t&) { return true; }
  bool binary(J::binary_t&) { return false; }
  bool key(J::string_t&) { return true; }
  bool start_object(std::size_t) { return ++depth_ <= REPLY_MAX_DEPTH; }
  bool start_array(std::size_t) { return ++depth_ <= REPLY_MAX_DEPTH; }
  bool end_object() { return --depth_, true; }
  bool end_array() { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  std::size_t depth_ = 0;
};

}  // namespace

std::optional<Json> parse_reply_json(std::string_view text) {
  // The parser takes a NUL byte for the end of the input, which would let text after
  // it pass unread; valid JSON never holds one.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  DepthCheck check;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &check)) return std::nullopt;
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace vc
