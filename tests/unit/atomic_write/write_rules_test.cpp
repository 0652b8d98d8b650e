// Rules of compare_and_write that only show at their edges: any one write bit makes a
// file writable, and the content is read back after the rename.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include "core/engine/compare_and_write.hpp"
#include "support/temp_dir.hpp"
#include "unit/atomic_write/file_checks.hpp"

namespace {

// Runs right after a successful rename while armed: what another program could do to
// the file between the rename and the read-back.
std::function<void(const char* to)> after_rename;

}  // namespace

// This program's rename: the real one, then the armed action. Nothing else changes.
extern "C" int rename(const char* from, const char* to) {
  using RenameFn = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  const int rc = real(from, to);
  if (rc == 0 && after_rename) after_rename(to);
  return rc;
}

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::read_file;
using test::temp_files;
using test::write_file;

TEST(CompareAndWriteRules, AnyOneWriteBitLetsTheFileBeReplaced) {
  test::TempDir tmp;
  for (unsigned mode : {0464u, 0446u, 0420u, 0402u, 0640u, 0200u}) {
    char name[16];
    std::snprintf(name, sizeof name, "mode%04o", mode);
    const fs::path file = tmp.path() / name;
    write_file(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_EQ(outcome(compare_and_write(file, "old", "new")), "ok") << std::oct << mode;
    EXPECT_EQ(read_file(file), "new") << std::oct << mode;
    EXPECT_EQ(test::mode_of(file), 0600u) << std::oct << mode;
  }
  EXPECT_TRUE(temp_files(tmp.path()).empty());
}

struct ReadBackCase {
  const char* name;
  std::function<void(const fs::path&)> meddle;  // done to the file right after the rename
  std::string expected;                         // the outcome, with FILE for the path
  std::string left;                             // the file's content afterwards, or "(none)"
};

TEST(CompareAndWriteRules, ReadBackCatchesAFileChangedRightAfterTheRename) {
  test::TempDir tmp;
  const std::vector<ReadBackCase> cases = {
      {"untouched", [](const fs::path&) {}, "ok", "new"},
      {"rewritten", [](const fs::path& p) { write_file(p, "theirs"); }, "race FILE", "theirs"},
      {"removed", [](const fs::path& p) { fs::remove(p); }, "race FILE", "(none)"},
      {"replaced by a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "io FILE", "(none)"},
  };
  for (const auto& c : cases) {
    const fs::path file = tmp.path() / "settings.json";
    fs::remove_all(file);
    write_file(file, "old");
    after_rename = [&](const char* to) {
      if (fs::path(to) == file) c.meddle(file);
    };
    const std::string got = outcome(compare_and_write(file, "old", "new"));
    after_rename = nullptr;
    std::string expected = c.expected;
    if (auto at = expected.find("FILE"); at != std::string::npos) expected.replace(at, 4, file.string());
    EXPECT_EQ(got, expected) << c.name;
    EXPECT_EQ(fs::is_regular_file(file) ? read_file(file) : std::string("(none)"), c.left) << c.name;
    EXPECT_TRUE(temp_files(tmp.path()).empty()) << c.name;
  }
}

}  // namespace
}  // namespace vc
