// What a folder holds, as comparable data: every entry below it, links not followed.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vc::test {

// Relative path -> "folder", "link to <target>" or "file <mode> <bytes>". An empty map
// when the folder does not exist.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder);

}  // namespace vc::test
