#include "core/diag/secret_scanner.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/brand/brand.hpp"
#include "core/diag/byte_scan.hpp"
#include "core/diag/case_fold.hpp"
#include "platform/unicode/white_space.hpp"
#include "platform/base/fatal.hpp"

// Every match starts at an ASCII letter or digit: the key prefix's letters, the long run,
// and the labels (at a word boundary) all begin with one. So the scanner walks the runs
// of letters and digits, and in a run [i, e) only these starts can match:
// - i: the long run when e - i >= 32, with the key that follows when the run ends in
//   the prefix's letters (then no label fits, a label's first word being shorter and
//   followed by no letter or digit), else a label if i is at a word boundary;
// - e - 2: the key prefix, whose hyphen ("-", "%", "\" or U+2010) ends the run.

namespace vc {
namespace {

constexpr std::string_view kRedacted = "[redacted]";
constexpr std::size_t kLongRun = 32;
constexpr std::size_t kNone = std::string_view::npos;

enum : unsigned char {
  kAlnum = 1,   // [0-9A-Za-z]
  kWord = 2,    // what RE2's ASCII \b counts as a word character
  kSecret = 4,      // never ends a secret: no quote, and no white space starts with it
  kLabelStart = 8,  // the first letter of a label
};

bool ascii_letter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool ascii_alnum(unsigned char b) { return ascii_letter(b) || (b >= '0' && b <= '9'); }
bool quote(unsigned char b) { return b == '"' || b == '\'' || b == '`'; }
unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

struct Tables {
  std::array<unsigned char, 256> flags{};
  std::array<unsigned char, 2> prefix{};
};

Tables load_tables() {
  Tables t;
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    unsigned char f = 0;
    if (ascii_alnum(c)) f |= kAlnum | kWord;
    if (c == '_') f |= kWord;
    if ((c | 0x20) == 'a' || (c | 0x20) == 'b' || (c | 0x20) == 't') f |= kLabelStart;
    if (!may_start_white_space(c) && !quote(c)) f |= kSecret;
    t.flags[b] = f;
  }
  // The candidates of the key alternative are found at the end of a run of letters and
  // digits, which needs the prefix's two characters to be such.
  const std::string& prefix = key_prefix();
  VC_ASSERT(prefix.size() >= 2 && ascii_alnum(static_cast<unsigned char>(prefix[0])) &&
                ascii_alnum(static_cast<unsigned char>(prefix[1])),
            "key prefix: two ASCII letters or digits expected");
  t.prefix = {static_cast<unsigned char>(prefix[0]), static_cast<unsigned char>(prefix[1])};
  return t;
}

const Tables& tables() {
  static const Tables t = load_tables();
  return t;
}

// A prefix letter in either ASCII case, as the pattern writes it.
bool prefix_char(unsigned char b, unsigned char p) { return ascii_letter(p) ? (b | 0x20) == (p | 0x20) : b == p; }

std::size_t skip_white_space(const Tables& t, std::string_view text, std::size_t i) {
  while (i < text.size() && !(t.flags[byte_at(text, i)] & kSecret)) {
    const std::size_t len = white_space_length_at(text, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

// The end of the run of secret characters (neither white space nor a quote) at text[i].
// Words of printable ASCII without quotes go over whole; any other byte is looked at.
std::size_t secret_end(const Tables& t, std::string_view text, std::size_t i) {
  using namespace byte_scan;
  const auto word_mask = [](std::uint64_t w) {
    return (w & kHighs) | bytes_below(w, 0x21) | bytes_equal(w, '"') | bytes_equal(w, '\'') | bytes_equal(w, '`');
  };
  const auto byte_has = [&t](unsigned char b) { return !(t.flags[b] & kSecret); };
  while ((i = find_first(text, i, word_mask, byte_has)) < text.size()) {
    const unsigned char b = byte_at(text, i);
    if (quote(b) || white_space_length_at(text, i) != 0) break;
    ++i;  // byte by byte: a trail byte never starts white space
  }
  return i;
}

// The end of a run of one or more secret characters at text[i], or kNone.
std::size_t secret_plus(const Tables& t, std::string_view text, std::size_t i) {
  const std::size_t end = secret_end(t, text, i);
  return end > i ? end : kNone;
}

bool assignment_sign(std::string_view text, std::size_t i) { return i < text.size() && (text[i] == ':' || text[i] == '='); }
bool label_quote(std::string_view text, std::size_t i) { return i < text.size() && (text[i] == '"' || text[i] == '\''); }
std::size_t skip_label_quote(std::string_view text, std::size_t i) { return label_quote(text, i) ? i + 1 : i; }

// After a label word: white space, a quote, white space, ":" or "=", white space, a
// quote; where the secret begins, or kNone. White space, quotes, signs and secret
// characters are disjoint sets, so each optional piece is taken whenever it is there:
// leaving it out could only leave a character that the next piece cannot take.
std::size_t after_sign(const Tables& t, std::string_view text, std::size_t i) {
  i = skip_white_space(t, text, i);
  i = skip_label_quote(text, i);
  i = skip_white_space(t, text, i);
  if (!assignment_sign(text, i)) return kNone;
  i = skip_white_space(t, text, i + 1);
  return skip_label_quote(text, i);
}

// After "bearer" (or a scheme): one or more white-space characters, a quote, then the
// secret.
std::size_t after_bearer(const Tables& t, std::string_view text, std::size_t i) {
  const std::size_t after = skip_white_space(t, text, i);
  return after > i ? secret_plus(t, text, skip_label_quote(text, after)) : kNone;
}

// After "authorization" and its sign: the scheme "bearer" or "basic" and what follows
// it when that is a secret, else the secret right away.
std::size_t after_authorization(const Tables& t, std::string_view text, std::size_t i) {
  i = after_sign(t, text, i);
  if (i == kNone) return kNone;
  std::size_t scheme = folded_word_length(text, i, "bearer");
  if (scheme == 0) scheme = folded_word_length(text, i, "basic");
  if (scheme != 0) {
    if (const std::size_t end = after_bearer(t, text, i + scheme); end != kNone) return end;
  }
  return secret_plus(t, text, i);
}

// After "api key" or "token": the sign, then the secret.
std::size_t after_assignment_label(const Tables& t, std::string_view text, std::size_t i) {
  i = after_sign(t, text, i);
  return i == kNone ? kNone : secret_plus(t, text, i);
}

// "api", at most one of "_", " " and "-", then "key".
std::size_t api_key_length(std::string_view text, std::size_t i) {
  const std::size_t api = folded_word_length(text, i, "api");
  if (api == 0) return 0;
  std::size_t k = i + api;
  if (k < text.size() && (text[k] == '_' || text[k] == ' ' || text[k] == '-')) {
    if (const std::size_t key = folded_word_length(text, k + 1, "key")) return k + 1 + key - i;
  }
  const std::size_t key = folded_word_length(text, k, "key");
  return key ? k + key - i : 0;
}

// The end of a label and its secret at text[i] (a word boundary), or kNone.
std::size_t labelled_secret_end(const Tables& t, std::string_view text, std::size_t i) {
  switch (byte_at(text, i) | 0x20) {
    case 'a':
      if (const std::size_t len = folded_word_length(text, i, "authorization")) return after_authorization(t, text, i + len);
      if (const std::size_t len = api_key_length(text, i)) return after_assignment_label(t, text, i + len);
      return kNone;
    case 'b':
      if (const std::size_t len = folded_word_length(text, i, "bearer")) return after_bearer(t, text, i + len);
      return kNone;
    case 't':
      if (const std::size_t len = folded_word_length(text, i, "token")) return after_assignment_label(t, text, i + len);
      return kNone;
    default:
      return kNone;
  }
}

// Whether text[i] is one of the first bytes of the prefix's hyphen forms.
bool hyphen_start(std::string_view text, std::size_t i) {
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == '-' || c == '%' || c == '\\' || c == '\xE2';
}

// The length of the prefix's hyphen at text[k]: "-", "%2d", "%252d", "\u002d" (the
// last letter in either case) or U+2010; 0 when there is none.
std::size_t hyphen_length(std::string_view text, std::size_t k) {
  const auto ends_in_d = [&](std::string_view form) {
    if (text.size() - k < form.size() + 1 || text.substr(k, form.size()) != form) return false;
    return (text[k + form.size()] | 0x20) == 'd';
  };
  switch (text[k]) {
    case '-':
      return 1;
    case '%':
      if (ends_in_d("%2")) return 3;
      return ends_in_d("%252") ? 5 : 0;
    case '\\':
      return ends_in_d("\\u002") ? 6 : 0;
    default:
      return text.substr(k, 3) == "\u2010" ? 3 : 0;
  }
}

// The end of a key at text[i]: the prefix's letters, its hyphen, and any run of secret
// characters. kNone when there is none.
std::size_t key_end(const Tables& t, std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  if (i + 2 >= n || !prefix_char(byte_at(text, i), t.prefix[0]) || !prefix_char(byte_at(text, i + 1), t.prefix[1]))
    return kNone;
  const std::size_t hyphen = hyphen_length(text, i + 2);
  return hyphen == 0 ? kNone : secret_end(t, text, i + 2 + hyphen);
}

// The second letter of a label that starts with text[i]: most words fail here.
bool label_second_letter(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size()) return false;
  const unsigned char second = byte_at(text, i + 1) | 0x20;
  switch (byte_at(text, i) | 0x20) {
    case 'a':
      return second == 'u' || second == 'p';
    case 'b':
      return second == 'e';
    default:
      return second == 'o';
  }
}

bool word_boundary_before(const Tables& t, std::string_view text, std::size_t i) {
  return i == 0 || !(t.flags[byte_at(text, i - 1)] & kWord);
}

// The leftmost match that starts in the run [i, e); at one start the alternatives are
// tried in the pattern's order: key, long run, label. Most runs are words that fail
// each cheap first test.
std::optional<TextSpan> match_in_run(const Tables& t, std::string_view text, std::size_t i, std::size_t e) {
  const bool hyphen_after = hyphen_start(text, e);
  if (hyphen_after && e - i == 2) {
    if (const std::size_t end = key_end(t, text, i); end != kNone) return TextSpan{i, end};
  }
  if (e - i >= kLongRun) {
    if (hyphen_after) {
      if (const std::size_t end = key_end(t, text, e - 2); end != kNone) return TextSpan{i, end};
    }
    return TextSpan{i, e};
  }
  if ((t.flags[byte_at(text, i)] & kLabelStart) && label_second_letter(text, i) && word_boundary_before(t, text, i)) {
    if (const std::size_t end = labelled_secret_end(t, text, i); end != kNone) return TextSpan{i, end};
  }
  if (hyphen_after && e - i > 2) {
    if (const std::size_t end = key_end(t, text, e - 2); end != kNone) return TextSpan{e - 2, end};
  }
  return std::nullopt;
}

}  // namespace

std::optional<TextSpan> find_secret(std::string_view text, std::size_t from) {
  const Tables& t = tables();
  const std::size_t n = text.size();
  const auto alnum_word = [](std::uint64_t w) { return byte_scan::ascii_alnum(w); };
  const auto other_word = [](std::uint64_t w) { return ~byte_scan::ascii_alnum(w) & byte_scan::kHighs; };
  const auto other_byte = [&t](unsigned char b) { return (t.flags[b] & kAlnum) == 0; };
  // Blocks of 64 bytes, one bit per byte for "letter or digit". A block starts at `from`
  // or right after a byte that is neither or that ends a run already looked at, so a
  // run starts at each set bit whose lower neighbour is clear. (A run cut by `from` is
  // one from there on, as for RE2 searching from there.)
  std::size_t base = from;
  while (base < n) {
    const std::size_t len = std::min<std::size_t>(64, n - base);
    std::uint64_t alnum = 0;
    if (len == 64) {
      alnum = byte_scan::block_bits(text, base, alnum_word);
    } else {
      for (std::size_t k = 0; k < len; ++k)
        if (t.flags[byte_at(text, base + k)] & kAlnum) alnum |= std::uint64_t{1} << k;
    }
    std::size_t next = base + len;
    for (std::uint64_t starts = alnum & ~(alnum << 1); starts != 0; starts &= starts - 1) {
      const int k = std::countr_zero(starts);
      const std::size_t i = base + static_cast<std::size_t>(k);
      const std::uint64_t after = ~alnum >> k;  // none set: the run goes past the block
      const std::size_t e = after != 0 ? i + static_cast<std::size_t>(std::countr_zero(after))
                                       : byte_scan::find_first(text, base + len, other_word, other_byte);
      if (const auto match = match_in_run(t, text, i, e)) return match;
      if (e > next) {
        next = e;
        break;
      }
    }
    base = next;
  }
  return std::nullopt;
}

void replace_secrets(std::string& value) {
  auto match = find_secret(value, 0);
  if (!match) return;
  // In place while the text shrinks: what is written must end before the byte ahead of
  // the last match's end, from which the next search reads. A match shorter than
  // "[redacted]" can use up that room; the rest then goes to a new buffer.
  char* const data = value.data();
  const std::string_view text(data, value.size());
  std::size_t write = 0, done = 0;
  for (; match; match = find_secret(text, match->end)) {
    const std::size_t kept = match->begin - done;
    if (write + kept + kRedacted.size() >= match->end) break;
    std::memmove(data + write, data + done, kept);
    std::memcpy(data + write + kept, kRedacted.data(), kRedacted.size());
    write += kept + kRedacted.size();
    done = match->end;
  }
  if (!match) {
    std::memmove(data + write, data + done, text.size() - done);
    value.resize(write + text.size() - done);
    return;
  }
  std::string out;
  out.reserve(write + (text.size() - done) * 9 / 8 + 64);  // grows only for values crowded with short matches
  out.append(data, write);
  for (; match; match = find_secret(text, match->end)) {
    out.append(text.substr(done, match->begin - done));
    out += kRedacted;
    done = match->end;
  }
  out.append(text.substr(done));
  value.swap(out);
}

}  // namespace vc
