// The line-end rule: which line break each line of an edited text ends with.
//
// A file's usual line end is the kind most of its line breaks are, taken once from the
// text as it was read; every edit of that file writes it, however the edits shift the
// count. After an edit the lines are compared with those before it, as a line diff
// compares them (by their text, without the line break):
// - a line that reads as before keeps its line end;
// - in each stretch of lines that differ, the last new line keeps the end of the last old
//   one when they end alike (the same text back to a character other than a blank) or
//   when one line that was not blank became one line; the first new line keeps the end
//   of the first old one when they begin alike, unless one of the two is paired already.
//   So a line rewritten or changed inside, the last part of a line split, a line that got
//   or lost a comma and lines joined into the first keep the end of the line they go on
//   from;
// - every other line, a new one, ends with the usual end.
// A line that had no line break (the text's last) and now has one gets the usual end; a
// line whose text ends in a lone CR ends with CR LF, since an LF after that CR would read
// as one CR LF. No line gains or loses its line break by the rule.
//
// The editors write their new lines with the usual end and then settle a change of a
// file with line_end_changes, and the fuzz target checks their texts with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// The kinds of a text's line breaks. A lone CR is no line break.
struct LineBreakKinds {
  // "\r\n" when more of them are CR LF than a bare LF, "\n" when fewer; on a tie, the
  // kind of the first ("\n" for a text without any).
  std::string_view majority = "\n";
  bool mixed = false;  // both kinds stand in the text
};

LineBreakKinds line_break_kinds(std::string_view text);

inline std::string_view majority_newline(std::string_view text) { return line_break_kinds(text).majority; }

// The end of a line an edit writes, whose text is `text`: `kept`, the end of the line
// it goes on from (empty for a new line, or for a line that had none), else `usual`;
// CR LF after a text ending in a lone CR.
std::string_view pick_line_end(std::string_view kept, std::string_view usual, std::string_view text);

// One line break of an edited text that the rule gives another kind: the LF at `lf`
// gets a CR before it (`cr`), or loses the CR before it.
struct LineEndChange {
  std::size_t lf = 0;
  bool cr = false;
  bool operator==(const LineEndChange&) const = default;
};

// The line breaks of `after`, the text an edit made of `before`, whose kind the rule
// changes, in the order of the text; none when every line already ends as it gives.
std::vector<LineEndChange> line_end_changes(std::string_view before, std::string_view after,
                                            std::string_view usual);

// `text` with the changes made.
std::string apply_line_end_changes(std::string_view text, const std::vector<LineEndChange>& changes);

}  // namespace vc
