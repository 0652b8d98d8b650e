// Fails the test program when a program it started wrote a sanitizer report.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/sanitizer_reports.hpp"

namespace vc::e2e {
namespace {

// After the last test has run, turns each file in the report folder into a failure carrying its
// text, then deletes the folder.
class SanitizerReportCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    // With ec, a folder that cannot be opened gives no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(sanitizer_report_dir(), ec)) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      ADD_FAILURE() << "a started program wrote a sanitizer report, " << entry.path().string() << ":\n"
                    << text.str();
    }
    std::filesystem::remove_all(sanitizer_report_dir(), ec);
  }
};

// Runs before main; GoogleTest owns the object and deletes it.
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new SanitizerReportCheck);

}  // namespace
}  // namespace vc::e2e
