// A folder whose file system fails to hand over one entry: the listing leaves that entry
// out and goes on. The failure is made by this program's own readdir, which can fail on
// request the way a damaged or remote file system does.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "core/tools/dir_listing.hpp"
#include "unit/tools/tool_home.hpp"

namespace {

// While armed: the call with this number (from 1) reads an entry and then reports EIO
// instead of it; with `for_ever`, every call from then on fails without reading.
struct ReaddirFault {
  bool armed = false;
  int fail_at = 0;
  bool for_ever = false;
  int calls = 0;
  std::string lost;  // the name the failing call swallowed
};
ReaddirFault fault;

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  using ReaddirFn = dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<ReaddirFn>(dlsym(RTLD_NEXT, "readdir"));
  if (!fault.armed) return real(dir);
  const int call = ++fault.calls;
  if (fault.for_ever && call >= fault.fail_at) {
    errno = EIO;
    return nullptr;
  }
  dirent* entry = real(dir);
  if (call != fault.fail_at || !entry) return entry;
  fault.lost = entry->d_name;
  errno = EIO;
  return nullptr;
}

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::ToolHome;

std::vector<fs::path> listed_with(ReaddirFault f, const fs::path& dir) {
  fault = f;
  fault.armed = true;
  auto listed = list_dir_paths(dir);
  fault.armed = false;
  std::sort(listed.begin(), listed.end());
  return listed;
}

TEST(ListDirPaths, AnEntryThatCannotBeReadIsLeftOutAndTheRestListed) {
  ToolHome h;
  const auto dir = h.folder(h.tmp / "versions");
  std::vector<fs::path> all;
  for (const char* name : {"v18.1.0", "v20.3.0", "v21.0.0", "v22.2.0", "v23.0.1"}) all.push_back(h.touch(dir / name));

  // The first two calls give "." and ".." or entries, in the file system's order; which
  // name is lost does not matter, only that every other one is listed.
  for (int fail_at : {1, 3, 5, 7}) {
    auto listed = listed_with({.fail_at = fail_at}, dir);
    std::vector<fs::path> expected;
    for (const auto& p : all)
      if (p.filename() != fault.lost) expected.push_back(p);
    EXPECT_EQ(listed, expected) << "failing call " << fail_at << " lost " << fault.lost;
  }
}

TEST(ListDirPaths, AFailureThatKeepsComingBackEndsTheListing) {
  ToolHome h;
  const auto dir = h.folder(h.tmp / "broken");
  h.touch(dir / "a");
  // Ends instead of asking for ever; what came before the failure stays listed.
  EXPECT_TRUE(listed_with({.fail_at = 1, .for_ever = true}, dir).empty());
  EXPECT_LE(listed_with({.fail_at = 3, .for_ever = true}, dir).size(), 1u);
  EXPECT_LT(fault.calls, 100);
}

}  // namespace
}  // namespace vc
