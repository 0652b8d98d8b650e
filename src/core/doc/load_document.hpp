// Reading configuration files where a missing or broken file just means "nothing yet".
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/diag/problem.hpp"
#include "core/doc/config_format.hpp"
#include "core/doc/document.hpp"

namespace vc {

// The parsed file, or none for any failure: missing, unreadable, not parsable.
std::optional<Document> load_document(const std::filesystem::path& path, ConfigFormat format);

// Goes through the files in order, passing over those that cannot be read and those
// that parse. The first whose content does not parse ends the walk: a parse FileError
// with its full path and the line (0 for the text form). None when every file read
// parses or is unreadable.
std::optional<FileError> load_documents(
    const std::vector<std::pair<std::filesystem::path, ConfigFormat>>& files);

}  // namespace vc
