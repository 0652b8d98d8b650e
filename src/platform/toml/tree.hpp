// The logical layer: tables and their keys, in document order, indexed by key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/toml/model.hpp"

namespace vc::toml::detail {

std::uint32_t new_table(Model& m, TableKind kind, std::uint32_t node);

// Tables with up to this many keys are searched by walking their keys, which sit
// close together in memory; larger ones go into the hash index.
inline constexpr std::uint32_t kScanLimit = 8;

// The child of table under key, or npos.
std::uint32_t find_child(const Model& m, std::uint32_t table, std::string_view key);

// Appends a child under table; keyed children (all but elements of an array of
// tables) go into the key index.
std::uint32_t add_child(Model& m, std::uint32_t table, Span key, NodeKind kind, std::uint32_t ref, bool keyed = true);

// Takes a child out of its table's order and out of the index.
void unlink_child(Model& m, std::uint32_t node);

// The table a node stands for (a table, an array of tables, or a value that is an
// inline table), or npos.
std::uint32_t table_of(const Model& m, std::uint32_t node);

// The value of a value node, or npos.
std::uint32_t value_of(const Model& m, std::uint32_t node);

// The table above a table, or npos at the root and for inline tables in arrays.
std::uint32_t parent_table(const Model& m, std::uint32_t table);

// The value of an inline table that is held under a key.
std::uint32_t inline_value(const Model& m, std::uint32_t table);

// Records a header piece as the first (if none yet) and last section of table and of
// every table above it; used while pieces are met in document order.
void note_section(Model& m, std::uint32_t table, std::uint32_t piece);

}  // namespace vc::toml::detail
