// The per-format halves of document_paths. The dispatcher has already handled the
// empty path, equal values and values that cannot be written at all, and settles the
// line ends of each change.
#pragma once

#include <optional>

#include "core/diag/problem.hpp"
#include "core/doc/doc_error.hpp"
#include "core/doc/env_lines.hpp"
#include "core/doc/key_path.hpp"
#include "platform/base/expected.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "platform/toml/toml.hpp"

namespace vc::doc_detail {

std::optional<Json> json_get(const jsonc::Tree& tree, const KeyPath& path);
Expected<void, DocError> json_set(jsonc::Tree& tree, const KeyPath& path, const Json& value);
void json_remove(jsonc::Tree& tree, const KeyPath& path);

std::optional<Json> toml_get(const toml::Document& doc, const KeyPath& path);
Expected<void, DocError> toml_set(toml::Document& doc, const KeyPath& path, const Json& value);
void toml_remove(toml::Document& doc, const KeyPath& path);

std::optional<Json> env_get(const EnvLines& env, const KeyPath& path);
Expected<void, DocError> env_set(EnvLines& env, const KeyPath& path, const Json& value);
// `line` (without its line end) must define `name`; it takes the place env_set would
// give the variable's new line.
Expected<void, DocError> env_set_line(EnvLines& env, const std::string& name, std::string_view line);
void env_remove(EnvLines& env, const KeyPath& path);

}  // namespace vc::doc_detail
