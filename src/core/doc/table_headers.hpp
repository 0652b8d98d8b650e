// Header lines of TOML tables. A table that holds only tables of its own needs no
// header line: the longer headers below it name it. Editing gives such a table a header
// when a key goes into it; taking that key out again leaves the header, which the file
// before the edit did not have.
#pragma once

#include "core/doc/document.hpp"
#include "core/doc/key_path.hpp"

namespace vc {

// Whether the item at the path is a TOML table with a [header] line of its own. False
// for any other format, item or path.
bool has_table_header(const Document& document, const KeyPath& path);

// Takes the header line off the TOML table at the path when the table holds only tables
// with headers of their own and nothing else stands in its section (see
// toml::Document::make_implicit). Any other format, item or path: no change.
void make_table_implicit(Document& document, const KeyPath& path);

}  // namespace vc
