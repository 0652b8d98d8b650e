// The line break an edit writes into a text of mixed line ends: the kind most of the
// text's own line breaks are, so that what is added looks like the file around it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vc {

// The line breaks of a text, counted so that an edit can bring the count up to date
// from the bytes around it alone, instead of reading the whole text again.
struct LineBreakCount {
  std::size_t lf = 0;    // every LF, those of a CR LF included
  std::size_t crlf = 0;  // the LFs right after a CR
  std::size_t first = std::string_view::npos;  // where the first LF is

  // Adds (`sign` +1) or takes off (-1) the LFs at [from, to) of `text`; each counts as a
  // CR LF by the byte before it, which may lie before `from`. `first` is the caller's.
  void count(std::string_view text, std::size_t from, std::size_t to, int sign) {
    const std::string_view window = text.substr(0, std::min(to, text.size()));
    for (std::size_t i = window.find('\n', from); i != std::string_view::npos; i = window.find('\n', i + 1)) {
      const bool cr = i > 0 && text[i - 1] == '\r';
      if (sign > 0) {
        ++lf;
        crlf += cr;
      } else {
        --lf;
        crlf -= cr;
      }
    }
  }

  // "\r\n" when more of the line breaks are CR LF than a bare LF, "\n" when fewer; on a
  // tie, the kind of the first line break ("\n" for a text without one).
  std::string_view majority(std::string_view text) const {
    const bool first_crlf = first != std::string_view::npos && first > 0 && text[first - 1] == '\r';
    const std::size_t bare = lf - crlf;
    return crlf > bare || (crlf == bare && first_crlf) ? "\r\n" : "\n";
  }
};

inline LineBreakCount count_line_breaks(std::string_view text) {
  LineBreakCount breaks;
  breaks.count(text, 0, text.size(), 1);
  breaks.first = text.find('\n');
  return breaks;
}

inline std::string_view majority_newline(std::string_view text) { return count_line_breaks(text).majority(text); }

}  // namespace vc
