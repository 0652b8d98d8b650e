// The reader: one pass over the text with an explicit stack of open containers, so a
// deeply nested text is an error and never a stack overflow.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/jsonc/lexer.hpp"
#include "platform/jsonc/tree_access.hpp"

namespace vc::jsonc {
namespace detail {
namespace {

enum class State {
  value,         // a value must come
  array_first,   // after '[': a value or ']'
  array_next,    // after ',' in an array: a value, or ']' when trailing commas are allowed
  object_first,  // after '{': a name or '}'
  object_next,   // after ',' in an object: a name, or '}' when trailing commas are allowed
  colon,         // after a name
  after_value,   // inside a container after a value: ',' or the closing bracket
  done,          // after the root value: only the end of the text
};

struct Frame {
  Id node;
  Id last;  // the container's latest complete child
};

Unexpected<Error> fail(std::size_t offset, std::string message, Error::Kind kind = Error::Kind::syntax) {
  return Unexpected(Error{kind, offset, std::move(message)});
}

}  // namespace

Expected<void, Error> parse_into(std::string_view s, const ParseOptions& options,
                                 std::uint32_t max_depth, std::vector<Node>& nodes) {
  nodes.clear();
  if (s.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return fail(0, "text of 4 GiB or more", Error::Kind::too_large);
  }
  // A value every 16 bytes or so is typical of configuration files; reserving spares
  // most of the reallocation copies.
  nodes.reserve(s.size() / 16 + 4);

  const std::size_t n = s.size();
  LexError le;
  std::vector<Frame> stack;
  State st = State::value;
  std::uint32_t pending_key = no_node;
  std::uint32_t pending_key_end = no_node;

  std::size_t pos = skip_trivia(s, 0, options.allow_comments, le);
  if (pos == npos) return fail(le.offset, le.message);
  if (pos == n) return fail(pos, "no value", Error::Kind::no_value);

  auto close_container = [&]() {
    const Id id = stack.back().node;
    Node& nd = nodes[id];
    nd.end = static_cast<std::uint32_t>(pos + 1);
    nd.span = static_cast<std::uint32_t>(nodes.size() - id);
    stack.pop_back();
    ++pos;
    if (stack.empty()) {
      st = State::done;
    } else {
      stack.back().last = id;
      st = State::after_value;
    }
  };

  for (;;) {
    if (pos >= n && st != State::done) return fail(n, "unexpected end of text");
    const auto c = static_cast<unsigned char>(pos < n ? s[pos] : 0);
    switch (st) {
      case State::value: {
        Node nd;
        nd.begin = static_cast<std::uint32_t>(pos);
        nd.key = pending_key;
        nd.key_end = pending_key_end;
        nd.parent = stack.empty() ? no_node : stack.back().node;
        pending_key = pending_key_end = no_node;
        if (c == '{' || c == '[') {
          if (stack.size() >= max_depth) {
            return fail(pos, "nesting deeper than " + std::to_string(max_depth) + " levels",
                        Error::Kind::too_deep);
          }
          nd.kind = c == '{' ? Kind::object : Kind::array;
          const auto id = static_cast<Id>(nodes.size());
          nodes.push_back(nd);
          stack.push_back({id, no_node});
          ++pos;
          st = c == '{' ? State::object_first : State::array_first;
          break;
        }
        std::size_t end;
        switch (c) {
          case '"':
            nd.kind = Kind::string;
            end = scan_string(s, pos, le);
            break;
          case 't':
            nd.kind = Kind::boolean;
            end = scan_literal(s, pos, "true", le);
            break;
          case 'f':
            nd.kind = Kind::boolean;
            end = scan_literal(s, pos, "false", le);
            break;
          case 'n':
            nd.kind = Kind::null;
            end = scan_literal(s, pos, "null", le);
            break;
          default:
            if (c == '-' || is_digit(c)) {
              nd.kind = Kind::number;
              end = scan_number(s, pos, le);
            } else {
              return fail(pos, "expected a value");
            }
        }
        if (end == npos) return fail(le.offset, le.message);
        nd.end = static_cast<std::uint32_t>(end);
        const auto id = static_cast<Id>(nodes.size());
        nodes.push_back(nd);
        pos = end;
        if (stack.empty()) {
          st = State::done;
        } else {
          stack.back().last = id;
          st = State::after_value;
        }
        break;
      }
      case State::array_first:
      case State::array_next:
        if (c == ']') {
          if (st == State::array_next && !options.allow_trailing_commas) {
            return fail(nodes[stack.back().last].comma, "trailing comma");
          }
          close_container();
        } else {
          st = State::value;
          continue;  // the value starts here; no trivia to skip
        }
        break;
      case State::object_first:
      case State::object_next:
        if (c == '}') {
          if (st == State::object_next && !options.allow_trailing_commas) {
            return fail(nodes[stack.back().last].comma, "trailing comma");
          }
          close_container();
        } else if (c == '"') {
          const std::size_t end = scan_string(s, pos, le);
          if (end == npos) return fail(le.offset, le.message);
          pending_key = static_cast<std::uint32_t>(pos);
          pending_key_end = static_cast<std::uint32_t>(end);
          pos = end;
          st = State::colon;
        } else {
          return fail(pos, st == State::object_first ? "expected a member name or '}'"
                                                     : "expected a member name");
        }
        break;
      case State::colon:
        if (c != ':') return fail(pos, "expected ':'");
        ++pos;
        st = State::value;
        break;
      case State::after_value: {
        const bool in_object = nodes[stack.back().node].kind == Kind::object;
        if (c == ',') {
          nodes[stack.back().last].comma = static_cast<std::uint32_t>(pos);
          ++pos;
          st = in_object ? State::object_next : State::array_next;
        } else if (c == (in_object ? '}' : ']')) {
          close_container();
        } else {
          return fail(pos, in_object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
        break;
      }
      case State::done:
        if (pos != n) return fail(pos, "unexpected text after the value");
        return {};
    }
    pos = skip_trivia(s, pos, options.allow_comments, le);
    if (pos == npos) return fail(le.offset, le.message);
  }
}

}  // namespace detail

namespace {

// Indexes the text the tree holds; on failure the error names the line of its offset.
Expected<void, Error> index_text(Tree& tree, const ParseOptions& options) {
  TreeAccess::options(tree) = options;
  auto indexed = detail::parse_into(TreeAccess::text(tree), options, options.max_depth,
                                    TreeAccess::nodes(tree));
  if (!indexed) {
    Error error = std::move(indexed).error();
    const std::string& t = TreeAccess::text(tree);
    error.line = 1 + static_cast<std::uint64_t>(
                         std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(error.offset, t.size())), '\n'));
    return Unexpected(std::move(error));
  }
  return {};
}

}  // namespace

Expected<Tree, Error> parse(std::string text, const ParseOptions& options) {
  Tree tree = TreeAccess::make();
  TreeAccess::text(tree) = std::move(text);
  if (auto indexed = index_text(tree, options); !indexed) return Unexpected(std::move(indexed).error());
  return tree;
}

Expected<Tree, Error> parse_or_give_back(std::string& text, const ParseOptions& options) {
  Tree tree = TreeAccess::make();
  TreeAccess::text(tree) = std::move(text);
  if (auto indexed = index_text(tree, options); !indexed) {
    text = std::move(TreeAccess::text(tree));
    return Unexpected(std::move(indexed).error());
  }
  return tree;
}

}  // namespace vc::jsonc
