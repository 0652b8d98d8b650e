// Unpacking archives made by the real tar: what a release holds comes out whole; every
// entry that would land outside the folder fails the unpacking and writes nothing there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/archive/entry_path.hpp"
#include "platform/archive/unpack_tar_gz.hpp"
#include "support/run_tool.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::must_run_tool;
using test::read_file;
using test::write_file;

TEST(EntryPath, SplitsAndRefuses) {
  auto p = split_entry_path("top/a/b.txt");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->top, "top");
  EXPECT_EQ(p->below, (std::vector<std::string>{"a", "b.txt"}));
  p = split_entry_path("./top//a/./b/");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->top, "top");
  EXPECT_EQ(p->below, (std::vector<std::string>{"a", "b"}));
  p = split_entry_path("top/");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->below.empty());
  for (const char* bad : {"", "/", "/top/a", "../top", "top/../x", "top/a/..", ".", "./", "top/..."})
    EXPECT_EQ(split_entry_path(bad).has_value(), std::string(bad) == "top/...") << bad;
}

TEST(EntryPath, LinkTargets) {
  using Below = std::vector<std::string>;
  struct Case {
    Below at;
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {{"link"}, "app", true},
      {{"link"}, "lib/data.txt", true},
      {{"link"}, ".", true},
      {{"lib", "link"}, "../app", true},
      {{"lib", "sub", "link"}, "../../app", true},
      {{"lib", "link"}, "./../app", true},
      {{"link"}, "../app", false},
      {{"lib", "link"}, "../../app", false},
      {{"link"}, "/etc/passwd", false},
      {{"link"}, "", false},
      {{"lib", "link"}, "sub/../../app", false},  // ".." after a name that may itself be a link
      {{"lib", "link"}, "x/..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(link_target_inside(c.at, c.target), c.inside) << c.target;
}

class Unpack : public testing::Test {
 protected:
  Unpack() {
    fs::create_directories(stage_ / "top/lib/sub");
    fs::create_directories(target_);
    write_file(stage_ / "top/app", "#!/bin/sh\necho new\n");
    ::chmod((stage_ / "top/app").c_str(), 04777);
    write_file(stage_ / "top/lib/data.txt", "data");
    ::chmod((stage_ / "top/lib/data.txt").c_str(), 0664);
    write_file(stage_ / "top/lib/sub/deep.txt", std::string(200000, 'd'));
    fs::create_symlink("lib/data.txt", stage_ / "top/link");
    fs::create_symlink("../app", stage_ / "top/lib/up");
    fs::create_hard_link(stage_ / "top/app", stage_ / "top/app2");
  }

  std::string tar_gz(std::vector<std::string> extra_args, std::vector<std::string> members = {"top"}) {
    std::vector<std::string> argv = {"tar", "-czf", archive_, "-C", stage_};
    argv.insert(argv.begin() + 1, extra_args.begin(), extra_args.end());
    argv.insert(argv.end(), members.begin(), members.end());
    must_run_tool(argv);
    return read_file(archive_);
  }

  bool nothing_outside() const { return !fs::exists(dir_ / "escaped") && !fs::exists("/tmp/vc-unpack-escaped"); }

  test::TempDir dir_;
  fs::path stage_ = dir_ / "stage";
  fs::path target_ = dir_ / "out/target";
  std::string archive_ = (dir_ / "archive.tar.gz").string();
};

TEST_F(Unpack, AReleaseFolderComesOutWhole) {
  auto r = unpack_tar_gz(tar_gz({}), target_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(target_ / "app"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read_file(target_ / "lib/sub/deep.txt"), std::string(200000, 'd'));
  EXPECT_EQ(fs::read_symlink(target_ / "link"), "lib/data.txt");
  EXPECT_EQ(read_file(target_ / "link"), "data");
  EXPECT_EQ(read_file(target_ / "lib/up"), read_file(target_ / "app"));
  struct stat a{}, b{};
  ASSERT_EQ(::stat((target_ / "app").c_str(), &a), 0);
  ASSERT_EQ(::stat((target_ / "app2").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  // Set-id bits and group or other write never come through.
  EXPECT_EQ(a.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((target_ / "lib/data.txt").c_str(), &a), 0);
  EXPECT_EQ(a.st_mode & 07777, 0644u);
}

TEST_F(Unpack, EntriesThatWouldLandOutsideFailTheWhole) {
  fs::create_directories(stage_ / "other");
  write_file(stage_ / "top/evil", "evil");
  write_file(stage_ / "file.txt", "loose");
  fs::create_symlink("sub", stage_ / "top/lib/dirlink");
  fs::create_directories(stage_ / "top/lib/real");
  write_file(stage_ / "top/lib/real/evil", "evil");
  fs::create_symlink("top", stage_ / "toplink");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> args;
    std::vector<std::string> members;
  };
  const std::string escaped = (dir_ / "escaped").string();
  const std::vector<Case> cases = {
      {"a ../ entry", [] {}, {"-P", "--transform=s,^top/evil$,top/../../escaped,"}, {"top"}},
      {"a leading ../", [] {}, {"-P", "--transform=s,^top/evil$,../escaped,"}, {"top"}},
      {"an absolute entry", [] {}, {"-P", "--transform=s,^top/evil$," + escaped + ","}, {"top"}},
      {"a link to an absolute path",
       [&] { fs::create_symlink(escaped, stage_ / "top/abs"); }, {}, {"top"}},
      {"a link climbing out",
       [&] { fs::create_symlink("../../escaped", stage_ / "top/lib/out"); }, {}, {"top"}},
      {"a link climbing out after a name",
       [&] { fs::create_symlink("sub/../../escaped", stage_ / "top/lib/out"); }, {}, {"top"}},
      {"a write through a link", [] {}, {"--transform=s,^top/lib/real/evil$,top/lib/dirlink/evil,"}, {"top"}},
      {"a hard link to an absolute path", [] {}, {"-P", "--transform=s,^top/app$,/tmp/vc-unpack-escaped,RSh"},
       {"top"}},
      {"a hard link out", [] {}, {"-P", "--transform=s,^top/app$,top/../escaped,RSh"}, {"top"}},
      // The link stays inside where it stands; a second name for it two folders up would not.
      {"a hard link to a link",
       [&] {
         fs::create_symlink("../../escaped", stage_ / "top/lib/sub/l");
         fs::create_hard_link(stage_ / "top/lib/sub/l", stage_ / "top/hl");
       },
       {},
       {"top/lib/sub/l", "top/hl"}},
      {"two top-level folders", [] {}, {}, {"top", "other"}},
      {"a loose file at the top", [] {}, {}, {"file.txt"}},
      {"a link as the top-level folder", [] {}, {}, {"toplink"}},
      {"a FIFO", [&] { ::mkfifo((stage_ / "top/fifo").c_str(), 0644); }, {}, {"top"}},
      {"a repeated entry", [] {}, {}, {"top", "top/app"}},
  };
  for (const auto& c : cases) {
    c.prepare();
    fs::remove_all(target_);
    fs::create_directories(target_);
    auto r = unpack_tar_gz(tar_gz(c.args, c.members), target_);
    EXPECT_FALSE(r) << c.name;
    EXPECT_TRUE(nothing_outside()) << c.name;
    std::error_code ec;
    for (const char* made : {"top/abs", "top/lib/out", "top/fifo", "top/hl", "top/lib/sub/l"})
      fs::remove(stage_ / made, ec);
  }
}

TEST_F(Unpack, WhatIsNoGzipTar) {
  const std::string good = tar_gz({});
  must_run_tool({"tar", "-cf", archive_, "-C", stage_, "top"});
  const std::string plain = read_file(archive_);
  must_run_tool({"tar", "-czf", archive_, "-T", "/dev/null"});
  const std::string empty = read_file(archive_);
  const std::pair<const char*, std::string> cases[] = {
      {"plain tar", plain},
      {"empty archive", empty},
      {"cut short", good.substr(0, good.size() / 2)},
      {"garbage", std::string(5000, '\x1f')},
      {"nothing", ""},
  };
  for (const auto& [name, bytes] : cases) {
    fs::remove_all(target_);
    fs::create_directories(target_);
    EXPECT_FALSE(unpack_tar_gz(bytes, target_)) << name;
  }
}

// The fixture's archive holds 9 entries (the top folder, two folders, three regular
// files, a hard link and two symbolic links) whose sizes add up to the three files'. A bound
// met exactly passes; one entry or one byte past it fails at that entry, which is not
// written, and nothing after it is read.
TEST_F(Unpack, EntryAndSizeBoundsStopAtTheEntryThatPassesThem) {
  const std::string archive = tar_gz({"--sort=name"});
  const std::uint64_t bytes = fs::file_size(stage_ / "top/app") + fs::file_size(stage_ / "top/lib/data.txt") +
                              fs::file_size(stage_ / "top/lib/sub/deep.txt");
  struct Case {
    const char* name;
    UnpackLimits limits;
    bool ok;
    const char* not_written;  // the entry that passes the bound
  };
  const Case cases[] = {
      {"entries met exactly", {.max_entries = 9}, true, nullptr},
      {"one entry too many", {.max_entries = 8}, false, nullptr},
      {"bytes met exactly", {.max_bytes = bytes}, true, nullptr},
      {"one byte too many", {.max_bytes = bytes - 1}, false, "lib/sub/deep.txt"},
      {"the large file alone passes", {.max_bytes = 199999}, false, "lib/sub/deep.txt"},
  };
  for (const auto& c : cases) {
    fs::remove_all(target_);
    fs::create_directories(target_);
    auto r = unpack_tar_gz(archive, target_, c.limits);
    EXPECT_EQ(bool(r), c.ok) << c.name << (r ? "" : ": " + r.error());
    if (c.not_written) {
      EXPECT_FALSE(fs::exists(target_ / c.not_written)) << c.name;
    }
  }
  // In name order "link" comes after every file: with one entry short it is never written.
  fs::remove_all(target_);
  fs::create_directories(target_);
  ASSERT_FALSE(unpack_tar_gz(archive, target_, {.max_entries = 8}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target_ / "link")));
}

// An archive may name files deep down without naming the folders on their way; every
// such folder is made all the same, so it counts against the entry bound the first time a
// path implies it. Here: the top folder, then two files four folders down each, 11 in
// all. And no path may nest more than 32 components below the top folder.
TEST_F(Unpack, FoldersThatPathsImplyCountAndNestingIsBounded) {
  write_file(stage_ / "top/a/b/c/d/f1", "1");
  write_file(stage_ / "top/e/f/g/h/f2", "2");
  std::string deep = "top";
  for (int i = 0; i < 31; ++i) deep += "/n";
  write_file(stage_ / deep / "f", "32 down");
  write_file(stage_ / deep / "n/f", "33 down");
  struct Case {
    const char* name;
    std::vector<std::string> members;
    UnpackLimits limits;
    bool ok;
    const char* not_made;  // the entry that passes a bound, and what it implies
  };
  const Case cases[] = {
      {"implied folders met exactly", {"top", "top/a/b/c/d/f1", "top/e/f/g/h/f2"}, {.max_entries = 11}, true, nullptr},
      {"one implied folder too many", {"top", "top/a/b/c/d/f1", "top/e/f/g/h/f2"}, {.max_entries = 10}, false, "e"},
      {"32 components below the top", {"top", deep + "/f"}, {}, true, nullptr},
      {"33 components below the top", {"top", deep + "/n/f"}, {}, false, "n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(target_);
    fs::create_directories(target_);
    std::vector<std::string> args = {"--no-recursion"};
    auto r = unpack_tar_gz(tar_gz(args, c.members), target_, c.limits);
    EXPECT_EQ(bool(r), c.ok) << c.name << (r ? "" : ": " + r.error());
    if (c.not_made) {
      EXPECT_FALSE(fs::exists(target_ / c.not_made)) << c.name;
    }
  }
}

// The real bound, 1 GiB: a sparse file packs to almost nothing, so the case is cheap. At
// exactly 1 GiB it unpacks (as a sparse file again); one byte more is refused before a
// byte of it is written.
TEST_F(Unpack, TheRealSizeBoundIsOneGibibyte) {
  fs::remove_all(stage_ / "top");
  for (const auto& [size, ok] : {std::pair{UNPACK_MAX_BYTES, true}, std::pair{UNPACK_MAX_BYTES + 1, false}}) {
    write_file(stage_ / "top/huge.bin", "");
    fs::resize_file(stage_ / "top/huge.bin", size);
    const std::string archive = tar_gz({"--sparse"});
    EXPECT_LT(archive.size(), 64u * 1024);
    fs::remove_all(target_);
    fs::create_directories(target_);
    EXPECT_EQ(bool(unpack_tar_gz(archive, target_)), ok) << size;
    EXPECT_EQ(fs::exists(target_ / "huge.bin"), ok) << size;
  }
  EXPECT_EQ(UNPACK_MAX_BYTES, 1ull << 30);
  // The entry bound is tested above through smaller limits: 100,000 files on disk take
  // longer than a unit test should.
  EXPECT_EQ(UNPACK_MAX_ENTRIES, 100000u);
}

}  // namespace
}  // namespace vc
