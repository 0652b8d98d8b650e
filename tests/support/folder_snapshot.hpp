// What a folder holds, as comparable data: every entry below it, links not followed.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vc::test {

// Relative path -> "folder", "link to <target>" or "file <mode> <bytes>" (a file over
// 4 KiB by its size and SHA-256 instead). An empty map when the folder does not exist.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder);

}  // namespace vc::test
