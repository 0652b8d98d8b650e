// The line break an edit writes into a text of mixed line ends: the kind most of the
// text's own line breaks are, so that what is added looks like the file around it.
#pragma once

#include <cstddef>
#include <string_view>

namespace vc {

// "\r\n" when more of the text's line breaks are CR LF than a bare LF, "\n" when fewer;
// on a tie, the kind of the first line break ("\n" for a text without one).
inline std::string_view majority_newline(std::string_view text) {
  std::size_t crlf = 0, lf = 0;
  bool first_crlf = false;
  for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    const bool cr = i > 0 && text[i - 1] == '\r';
    if (crlf + lf == 0) first_crlf = cr;
    ++(cr ? crlf : lf);
  }
  return crlf > lf || (crlf == lf && first_crlf) ? "\r\n" : "\n";
}

}  // namespace vc
