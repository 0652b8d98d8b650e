#include "core/diag/payload_scanner.hpp"

#include <span>

#include "core/diag/byte_scan.hpp"
#include "core/diag/case_fold.hpp"
#include "platform/unicode/white_space.hpp"

// Every match ends its marker with ":" or "=" after at most a quote and white space, and
// no marker holds a sign. So the scanner looks only at the signs, left to right, and
// reads backwards from each: the first sign with a marker before it gives the first
// match (a later sign's marker starts after this sign), and of the markers that end
// there, the one that starts earliest. Which marker it is does not matter: every match
// runs to the end of the text.

namespace vc {
namespace {

std::size_t find_sign(std::string_view text, std::size_t i) {
  using namespace byte_scan;
  return find_first(
      text, i, [](std::uint64_t w) { return bytes_equal(w, ':') | bytes_equal(w, '='); },
      [](unsigned char b) { return b == ':' || b == '='; });
}

bool word_char(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}

// The start of the run of white space that ends at text[end].
std::size_t white_space_start(std::string_view text, std::size_t end) {
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80 && !may_start_white_space(last)) break;  // the usual case, without decoding
    std::size_t lead = end - 1;  // a character of up to four bytes ends here
    while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (white_space_length_at(text, lead) != end - lead) break;
    end = lead;
  }
  return end;
}

// The markers (a space is a plain space) by their last letter; 0xBF ends the long s,
// which RE2 folds to s (and ends other characters, which the full match then rejects).
// Most signs follow none of the markers.
std::span<const std::string_view> markers_ending_in(unsigned char last) {
  static constexpr std::string_view e[] = {"err value", "http response", "model response"};
  static constexpr std::string_view g[] = {"config"};
  static constexpr std::string_view n[] = {"configuration"};
  static constexpr std::string_view t[] = {"prompt", "config content", "config file content", "configuration content",
                                           "configuration file content"};
  static constexpr std::string_view s[] = {"config contents", "config file contents", "configuration contents",
                                           "configuration file contents"};
  static constexpr std::string_view y[] = {"response body", "http response body", "model response body"};
  switch (last == 0xBF ? 's' : last | 0x20) {
    case 'e':
      return e;
    case 'g':
      return g;
    case 'n':
      return n;
    case 't':
      return t;
    case 's':
      return s;
    case 'y':
      return y;
    default:
      return {};
  }
}

}  // namespace

std::optional<std::size_t> find_payload(std::string_view text) {
  for (std::size_t sign = find_sign(text, 0); sign < text.size(); sign = find_sign(text, sign + 1)) {
    std::size_t end = white_space_start(text, sign);
    if (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'')) --end;
    if (end == 0) continue;
    std::optional<std::size_t> first;
    for (const std::string_view marker : markers_ending_in(static_cast<unsigned char>(text[end - 1]))) {
      const std::size_t len = folded_word_length_before(text, end, marker);
      if (len == 0) continue;
      const std::size_t start = end - len;
      if (start > 0 && word_char(static_cast<unsigned char>(text[start - 1]))) continue;
      if (!first || start < *first) first = start;
    }
    if (first) return first;
  }
  return std::nullopt;
}

}  // namespace vc
