#include "core/tools/entry_status.hpp"

#include <system_error>

namespace vc {
namespace {

std::filesystem::file_status status_of(const std::filesystem::path& p) {
  std::error_code ec;
  const auto st = std::filesystem::status(p, ec);
  return ec ? std::filesystem::file_status(std::filesystem::file_type::not_found) : st;
}

}  // namespace

bool entry_exists(const std::filesystem::path& p) { return std::filesystem::exists(status_of(p)); }

bool regular_file_at(const std::filesystem::path& p) { return std::filesystem::is_regular_file(status_of(p)); }

bool folder_at(const std::filesystem::path& p) { return std::filesystem::is_directory(status_of(p)); }

}  // namespace vc
