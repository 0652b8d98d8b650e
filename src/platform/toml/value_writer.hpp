// The default text of new values: what an edit writes when it has no raw text to keep.
#pragma once

#include <string>

#include "platform/toml/toml.hpp"

namespace vc::toml::detail {

// A new value can be written when all its text is UTF-8 and no table in it holds a
// key twice.
bool writable(const NewValue& v);

// Appends the value: strings as basic strings, floats in their shortest exact form,
// arrays as [a, b] and tables as { k = v, ... } on one line.
void write_value(std::string& out, const NewValue& v);

}  // namespace vc::toml::detail
