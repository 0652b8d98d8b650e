#include "platform/base/line_ends.hpp"

#include <algorithm>
#include <cstdint>

namespace vc {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// A line of a text: its bytes before the line break, and where its LF is (npos for a
// last line without one). A CR right before the LF belongs to the break.
struct Line {
  std::string_view text;
  std::size_t lf = npos;
  bool crlf = false;
};

std::vector<Line> lines_of(std::string_view s, std::size_t base) {
  std::vector<Line> out;
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t lf = s.find('\n', start);
    if (lf == npos) {
      out.push_back({s.substr(start), npos, false});
      break;
    }
    const bool cr = lf > start && s[lf - 1] == '\r';
    out.push_back({s.substr(start, lf - start - (cr ? 1 : 0)), base + lf, cr});
    start = lf + 1;
  }
  return out;
}

std::string_view end_of(const Line& line) {
  if (line.lf == npos) return {};
  return line.crlf ? "\r\n" : "\n";
}

// Whether the text holds a line break of the kind that is not the usual one.
bool has_other_break(std::string_view s, bool usual_crlf) {
  for (std::size_t i = s.find('\n'); i != npos; i = s.find('\n', i + 1)) {
    if ((i > 0 && s[i - 1] == '\r') != usual_crlf) return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool all_blank(std::string_view s) { return std::all_of(s.begin(), s.end(), is_blank); }

// The same text at their starts (or ends), up to a character other than a blank.
bool begin_alike(std::string_view x, std::string_view y) {
  for (std::size_t k = 0; k < x.size() && k < y.size() && x[k] == y[k]; ++k)
    if (!is_blank(x[k])) return true;
  return false;
}

bool end_alike(std::string_view x, std::string_view y) {
  for (std::size_t k = 1; k <= x.size() && k <= y.size() && x[x.size() - k] == y[y.size() - k]; ++k)
    if (!is_blank(x[x.size() - k])) return true;
  return false;
}

// Longest common subsequences are looked for among at most this many pairs of lines
// (a changed stretch of a thousand lines each way); beyond it the stretch counts as
// changed throughout.
constexpr std::size_t kMaxPairs = std::size_t{1} << 20;

// Pairs (old index, new index) of a longest common subsequence of the lines' texts,
// in order. Deterministic: where two choices give the same length, the old line goes
// first.
std::vector<std::pair<std::size_t, std::size_t>> common_lines(const std::vector<Line>& a, std::size_t a0,
                                                              std::size_t a1, const std::vector<Line>& b,
                                                              std::size_t b0, std::size_t b1) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t n = a1 - a0, m = b1 - b0;
  if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxPairs) return out;
  // rest[i][j]: the length of the longest common subsequence of a[a0+i..] and b[b0+j..].
  std::vector<std::uint32_t> rest((n + 1) * (m + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return rest[i * (m + 1) + j]; };
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      at(i, j) = a[a0 + i].text == b[b0 + j].text ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (a[a0 + i].text == b[b0 + j].text) {
      out.emplace_back(a0 + i, b0 + j);
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

}  // namespace

LineBreakKinds line_break_kinds(std::string_view text) {
  // Without a CR every line break is an LF.
  if (text.find('\r') == npos) return {};
  // One pass of plain counting, which the compiler does many bytes at a time; the more
  // so against a search per line in a file of short lines.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t lf = 0, crlf = 0;
  unsigned char before = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool is_lf = p[i] == '\n';
    lf += is_lf;
    crlf += is_lf & (before == '\r');
    before = p[i];
  }
  const std::size_t bare = lf - crlf;
  const std::size_t first = text.find('\n');
  const bool first_crlf = first != npos && first > 0 && text[first - 1] == '\r';
  return {crlf > bare || (crlf == bare && first_crlf) ? "\r\n" : "\n", crlf != 0 && bare != 0};
}

std::string_view pick_line_end(std::string_view kept, std::string_view usual, std::string_view text) {
  const std::string_view end = kept.empty() ? usual : kept;
  if (end == "\n" && !text.empty() && text.back() == '\r') return "\r\n";
  return end;
}

std::vector<LineEndChange> line_end_changes(std::string_view before, std::string_view after,
                                            std::string_view usual) {
  std::vector<LineEndChange> changes;
  const bool usual_crlf = usual == "\r\n";
  // Where no line break of the other kind stands, every line ends the usual way already.
  if (!has_other_break(before, usual_crlf) && !has_other_break(after, usual_crlf)) return changes;

  // Only the lines from the first changed byte to the last can differ; the lines before
  // and after them are the same lines, line breaks included, in both texts.
  std::size_t p = 0;
  while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
  std::size_t s = 0;
  while (s < before.size() - p && s < after.size() - p &&
         before[before.size() - 1 - s] == after[after.size() - 1 - s])
    ++s;
  const std::size_t lf_before = p == 0 ? npos : before.rfind('\n', p - 1);
  const std::size_t from = lf_before == npos ? 0 : lf_before + 1;
  const auto line_end_at = [](std::string_view t, std::size_t at) {
    const std::size_t lf = t.find('\n', at);
    return lf == npos ? t.size() : lf + 1;
  };
  const std::size_t to_before = line_end_at(before, before.size() - s);
  const std::size_t to_after = line_end_at(after, after.size() - s);
  const std::vector<Line> a = lines_of(before.substr(from, to_before - from), from);
  const std::vector<Line> b = lines_of(after.substr(from, to_after - from), from);

  // The old line each new line goes on from, if any.
  std::vector<std::size_t> from_line(b.size(), npos);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head].text == b[head].text) {
    from_line[head] = head;
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail].text == b[b.size() - 1 - tail].text) {
    from_line[b.size() - 1 - tail] = a.size() - 1 - tail;
    ++tail;
  }
  std::vector<std::pair<std::size_t, std::size_t>> same = common_lines(a, head, a.size() - tail, b, head, b.size() - tail);
  for (const auto& [i, j] : same) from_line[j] = i;

  // Each changed stretch lies between two lines that read as before (or an end of the
  // texts): the old lines [i0, i1) became the new lines [j0, j1).
  same.insert(same.begin(), {head - 1, head - 1});  // wraps for head == 0: stands before both
  same.emplace_back(a.size() - tail, b.size() - tail);
  for (std::size_t k = 0; k + 1 < same.size(); ++k) {
    const std::size_t i0 = same[k].first + 1, i1 = same[k + 1].first;
    const std::size_t j0 = same[k].second + 1, j1 = same[k + 1].second;
    if (i0 >= i1 || j0 >= j1) continue;
    bool last_taken = false;
    const bool in_place = i1 - i0 == 1 && j1 - j0 == 1 && !all_blank(a[i0].text);
    if (in_place || end_alike(a[i1 - 1].text, b[j1 - 1].text)) {
      from_line[j1 - 1] = i1 - 1;
      last_taken = true;
    }
    const bool first_free = !last_taken || (i0 + 1 < i1 && j0 + 1 < j1);
    if (first_free && begin_alike(a[i0].text, b[j0].text)) from_line[j0] = i0;
  }

  for (std::size_t j = 0; j < b.size(); ++j) {
    if (b[j].lf == npos) continue;
    const std::string_view kept = from_line[j] == npos ? std::string_view() : end_of(a[from_line[j]]);
    const bool want_cr = pick_line_end(kept, usual, b[j].text) == "\r\n";
    if (want_cr != b[j].crlf) changes.push_back({b[j].lf, want_cr});
  }
  return changes;
}

std::string apply_line_end_changes(std::string_view text, const std::vector<LineEndChange>& changes) {
  std::string out;
  out.reserve(text.size() + changes.size());
  std::size_t at = 0;
  for (const LineEndChange& c : changes) {
    // Up to the LF, without the CR it loses.
    out.append(text.substr(at, c.lf - at - (c.cr ? 0 : 1)));
    if (c.cr) out += '\r';
    at = c.lf;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace vc
