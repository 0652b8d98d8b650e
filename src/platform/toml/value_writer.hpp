// The default text of new values: what an edit writes when it has no raw text to keep.
#pragma once

#include <string>

#include "platform/toml/toml.hpp"

namespace vc::toml::detail {

inline constexpr int kMaxNewValueDepth = 32;

// A new value can be written when all its text is UTF-8, no table in it holds a key
// twice, and it is nested at most kMaxNewValueDepth levels deep.
bool writable(const NewValue& v, int depth = 1);

// Whether the value nests at most `levels` levels deep (a scalar is one level).
bool nests_within(const NewValue& v, int levels);

// Appends the value: strings as basic strings, floats in their shortest exact form,
// arrays as [a, b] and tables as { k = v, ... } on one line.
void write_value(std::string& out, const NewValue& v);

}  // namespace vc::toml::detail
