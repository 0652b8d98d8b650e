// Sanitizer reports of the programs the end-to-end tests start. In a sanitizer build the
// application writes its reports to one folder instead of its standard error, which
// nobody reads; any report there fails the test program at its end
// (sanitizer_report_check.cpp).
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vc::e2e {

// The folder of this test process's started programs' reports.
const std::filesystem::path& sanitizer_report_dir();

// Adds the sanitizers' options to an environment for a started program. Harmless in a
// build without sanitizers.
void add_sanitizer_options(std::map<std::string, std::string>& env);

}  // namespace vc::e2e
