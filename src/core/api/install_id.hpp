// The installation id: a random UUID kept in <data folder>/install-id, created on
// first use and replaced when the file is damaged.
#pragma once

#include <filesystem>
#include <system_error>

#include "core/api/reporter.hpp"
#include "platform/base/expected.hpp"
#include "platform/crypto/crypto.hpp"

namespace vc {

// The id of this installation, cached in `state` once known. A missing file is created
// (never over a file another writer made first); a file that is not UTF-8 or holds no
// UUID is replaced; any other failure is returned and nothing is cached. The caller
// holds the Reporter's lock.
Expected<Uuid, std::error_code> load_or_create_install_id(ReportState& state,
                                                          const std::filesystem::path& data_dir);

}  // namespace vc
