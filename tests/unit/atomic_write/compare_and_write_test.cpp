#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/compare_and_write.hpp"
#include "support/temp_dir.hpp"
#include "unit/atomic_write/file_checks.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::read_file;
using test::temp_files;
using test::write_file;

class CompareAndWrite : public ::testing::Test {
 protected:
  test::TempDir tmp;
  fs::path dir() const { return tmp.path(); }
};

// What is on disk before the call, what the caller says it read, and what must follow.
struct ContentCase {
  const char* name;
  std::optional<std::string> on_disk;   // none: no file
  std::optional<std::string> expected;  // none: the caller found no file
  bool succeeds;
};

class CompareAndWriteContent : public CompareAndWrite,
                               public ::testing::WithParamInterface<ContentCase> {};

TEST_P(CompareAndWriteContent, WritesOnlyOverWhatTheCallerRead) {
  const ContentCase& c = GetParam();
  const fs::path file = dir() / "settings.json";
  if (c.on_disk) write_file(file, *c.on_disk);

  auto r = compare_and_write(file, c.expected, "NEW");

  if (c.succeeds) {
    EXPECT_EQ(outcome(r), "ok");
    EXPECT_EQ(read_file(file), "NEW");
  } else {
    EXPECT_EQ(outcome(r), error_text(FileErrorKind::race, file));
    EXPECT_EQ(fs::exists(file), c.on_disk.has_value());
    if (c.on_disk) {
      EXPECT_EQ(read_file(file), *c.on_disk);
    }
  }
  EXPECT_TRUE(temp_files(dir()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareAndWriteContent,
    ::testing::Values(
        ContentCase{"MissingAndExpectedMissing", std::nullopt, std::nullopt, true},
        ContentCase{"SameAsRead", "old", "old", true},
        ContentCase{"EmptyFileReadAsEmpty", "", "", true},
        ContentCase{"ExistsButExpectedMissing", "old", std::nullopt, false},
        ContentCase{"ExistsEmptyButExpectedMissing", "", std::nullopt, false},
        ContentCase{"MissingButExpectedContent", std::nullopt, "old", false},
        ContentCase{"MissingButExpectedEmpty", std::nullopt, "", false},
        ContentCase{"ChangedSinceRead", "theirs", "old", false},
        ContentCase{"OneByteLonger", "old\n", "old", false},
        // Files longer than one piece of the comparison.
        ContentCase{"LargeSameAsRead", std::string(70000, 'a'), std::string(70000, 'a'), true},
        ContentCase{"LargeChangedInTheLastByte", std::string(70000, 'a') + "b", std::string(70000, 'a') + "c", false},
        ContentCase{"LargeChangedInTheFirstPiece", "b" + std::string(70000, 'a'), "c" + std::string(70000, 'a'), false},
        ContentCase{"LargeOneByteShorter", std::string(69999, 'a'), std::string(70000, 'a'), false},
        ContentCase{"LargeOneByteLonger", std::string(70001, 'a'), std::string(70000, 'a'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompareAndWrite, CreatesMissingFileAndParentsWithMode0600) {
  const fs::path file = dir() / "a" / "b" / "c.toml";
  ASSERT_EQ(outcome(compare_and_write(file, std::nullopt, "x = 1\n")), "ok");
  EXPECT_EQ(read_file(file), "x = 1\n");
  EXPECT_EQ(test::mode_of(file), 0600u);
  EXPECT_TRUE(fs::is_directory(dir() / "a" / "b"));
  EXPECT_TRUE(temp_files(dir() / "a" / "b").empty());
}

TEST_F(CompareAndWrite, KeepsBytesExactly) {
  const fs::path file = dir() / "bytes";
  const std::string bytes("\xef\xbb\xbf{\r\n\0\xff}\r\n", 10);
  ASSERT_EQ(outcome(compare_and_write(file, std::nullopt, bytes)), "ok");
  EXPECT_EQ(read_file(file), bytes);
  ASSERT_EQ(outcome(compare_and_write(file, bytes, "")), "ok");
  EXPECT_EQ(read_file(file), "");
}

TEST_F(CompareAndWrite, RewrittenFileEndsWithMode0600) {
  for (unsigned mode : {0644u, 0666u, 0600u, 0200u, 0755u}) {
    const fs::path file = dir() / ("m" + std::to_string(mode));
    write_file(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_EQ(outcome(compare_and_write(file, "old", "new")), "ok") << std::oct << mode;
    EXPECT_EQ(test::mode_of(file), 0600u) << std::oct << mode;
  }
}

TEST_F(CompareAndWrite, ModeIs0600WhateverTheFileCreationMask) {
  const fs::path file = dir() / "masked";
  for (mode_t mask : {0000u, 0077u, 0277u}) {
    const mode_t before = ::umask(mask);
    auto r = compare_and_write(file, fs::exists(file) ? std::optional<std::string>(read_file(file)) : std::nullopt,
                               "m" + std::to_string(mask));
    ::umask(before);
    ASSERT_EQ(outcome(r), "ok");
    EXPECT_EQ(test::mode_of(file), 0600u) << std::oct << mask;
  }
}

TEST_F(CompareAndWrite, FileWithoutWriteBitsIsRefusedBeforeAnyTemporaryFile) {
  // The check is on the mode bits themselves, so it holds for root too.
  for (unsigned mode : {0444u, 0400u, 0555u, 0000u}) {
    const fs::path file = dir() / ("ro" + std::to_string(mode));
    write_file(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    EXPECT_EQ(outcome(compare_and_write(file, "old", "new")), error_text(FileErrorKind::permission, file))
        << std::oct << mode;
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(read_file(file), "old");
  }
  EXPECT_TRUE(temp_files(dir()).empty());
}

TEST_F(CompareAndWrite, WritingThroughALinkReplacesTheTargetAndKeepsTheLink) {
  const fs::path real = dir() / "real" / "settings.json";
  write_file(real, "old");
  ::chmod(real.c_str(), 0644);
  const fs::path link = dir() / "link.json";
  fs::create_symlink("real/settings.json", link);  // relative, resolved from the link's folder

  ASSERT_EQ(outcome(compare_and_write(link, "old", "new")), "ok");

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/settings.json");
  EXPECT_EQ(read_file(real), "new");
  EXPECT_EQ(test::mode_of(real), 0600u);
  EXPECT_TRUE(temp_files(dir()).empty());
  EXPECT_TRUE(temp_files(dir() / "real").empty());
}

TEST_F(CompareAndWrite, ChainOfLinksAndLinkedFolderReachTheRealFile) {
  const fs::path real = dir() / "store" / "config.toml";
  write_file(real, "a");
  fs::create_symlink(dir() / "store", dir() / "linked-folder");
  fs::create_symlink(dir() / "linked-folder" / "config.toml", dir() / "first");
  fs::create_symlink(dir() / "first", dir() / "second");

  ASSERT_EQ(outcome(compare_and_write(dir() / "second", "a", "b")), "ok");
  EXPECT_EQ(read_file(real), "b");
  EXPECT_TRUE(fs::is_symlink(dir() / "first"));
  EXPECT_TRUE(fs::is_symlink(dir() / "second"));
}

TEST_F(CompareAndWrite, LinkToNowhereIsReplacedByAFileWhenNoneWasExpected) {
  const fs::path link = dir() / "dangling";
  fs::create_symlink(dir() / "missing-target", link);

  ASSERT_EQ(outcome(compare_and_write(link, std::nullopt, "new")), "ok");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(read_file(link), "new");
  EXPECT_FALSE(test::exists_no_follow(dir() / "missing-target"));
}

TEST_F(CompareAndWrite, LinkToNowhereWithExpectedContentIsARace) {
  const fs::path link = dir() / "dangling";
  fs::create_symlink(dir() / "missing-target", link);

  EXPECT_EQ(outcome(compare_and_write(link, "old", "new")), error_text(FileErrorKind::race, link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(temp_files(dir()).empty());
}

TEST_F(CompareAndWrite, FolderWhereAFileIsExpectedFailsWithIoNamingTheResolvedFolder) {
  const fs::path folder = dir() / "settings.json";
  fs::create_directories(folder / "inside");

  EXPECT_EQ(outcome(compare_and_write(folder, std::nullopt, "x")), error_text(FileErrorKind::io, folder));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_TRUE(temp_files(dir()).empty());

  // Through a link the failed read names where the link led, not the link.
  fs::create_symlink(folder, dir() / "link");
  EXPECT_EQ(outcome(compare_and_write(dir() / "link", "x", "y")), error_text(FileErrorKind::io, folder));
  EXPECT_TRUE(temp_files(dir()).empty());
}

TEST_F(CompareAndWrite, ErrorsThroughALinkNameTheLinkAsGiven) {
  // Only a failed read of the target names where the link led (see the test above).
  struct Case {
    const char* name;
    std::string on_disk;
    unsigned mode;
    std::string expected;
    FileErrorKind kind;
  };
  const Case cases[] = {
      {"changed", "theirs", 0600, "old", FileErrorKind::race},
      {"read-only", "old", 0444, "old", FileErrorKind::permission},
  };
  for (const auto& c : cases) {
    const fs::path real = dir() / "real" / c.name;
    write_file(real, c.on_disk);
    ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
    const fs::path link = dir() / (std::string(c.name) + ".link");
    fs::create_symlink(real, link);

    EXPECT_EQ(outcome(compare_and_write(link, c.expected, "new")), error_text(c.kind, link)) << c.name;
    EXPECT_EQ(read_file(real), c.on_disk) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
  }
  EXPECT_TRUE(temp_files(dir() / "real").empty());
}

TEST_F(CompareAndWrite, ParentThatIsAFileFailsWithIo) {
  write_file(dir() / "plain", "I am a file");
  const fs::path file = dir() / "plain" / "child.json";
  EXPECT_EQ(outcome(compare_and_write(file, std::nullopt, "x")), error_text(FileErrorKind::io, file));
  EXPECT_EQ(read_file(dir() / "plain"), "I am a file");
}

TEST_F(CompareAndWrite, PathWithoutParentFolderFailsWithIo) {
  EXPECT_EQ(outcome(compare_and_write("", std::nullopt, "x")), "io ");
  EXPECT_EQ(outcome(compare_and_write("/", std::nullopt, "x")), "io /");
}

TEST_F(CompareAndWrite, PathWithANulByteNeverReachesAShorterPath) {
  const std::string text = (dir() / "a").string() + std::string("\0b", 2);
  EXPECT_EQ(outcome(compare_and_write(fs::path(text), std::nullopt, "x")).substr(0, 3), "io ");
  EXPECT_FALSE(test::exists_no_follow(dir() / "a"));
  EXPECT_TRUE(temp_files(dir()).empty());
}

TEST_F(CompareAndWrite, PathThatIsNotUtf8IsWrittenAndNamedLossily) {
  const fs::path file = dir() / "caf\xe9.json";
  ASSERT_EQ(outcome(compare_and_write(file, std::nullopt, "x")), "ok");
  EXPECT_EQ(read_file(file), "x");

  const std::string lossy = (dir() / "caf\xef\xbf\xbd.json").string();
  EXPECT_EQ(outcome(compare_and_write(file, "other", "y")), "race " + lossy);

  const fs::path folder = dir() / "\xff\xfe" / "sub";
  fs::create_directories(folder);
  EXPECT_EQ(outcome(compare_and_write(folder, std::nullopt, "x")),
            "io " + (dir() / "\xef\xbf\xbd\xef\xbf\xbd" / "sub").string());
}

TEST_F(CompareAndWrite, TrailingSlashNamesTheFolderItself) {
  fs::create_directories(dir() / "cfg");
  const fs::path path = (dir() / "cfg").string() + "/";
  EXPECT_EQ(outcome(compare_and_write(path, std::nullopt, "x")).substr(0, 3), "io ");
  EXPECT_TRUE(fs::is_directory(dir() / "cfg"));
  EXPECT_TRUE(temp_files(dir()).empty());
  EXPECT_TRUE(temp_files(dir() / "cfg").empty());
}

// delete_if_unchanged -----------------------------------------------------------------

class DeleteIfUnchanged : public CompareAndWrite {};

TEST_F(DeleteIfUnchanged, RemovesOnlyWhatStillHoldsTheExpectedBytes) {
  struct Case {
    const char* name;
    std::optional<std::string> on_disk;
    std::string expected;
    bool removed;
  };
  const Case cases[] = {
      {"unchanged", "ours", "ours", true},
      {"unchanged-empty", "", "", true},
      {"already-gone", std::nullopt, "ours", false},
      {"changed", "theirs", "ours", false},
      {"prefix-only", "ours and more", "ours", false},
  };
  for (const auto& c : cases) {
    const fs::path file = dir() / c.name;
    if (c.on_disk) write_file(file, *c.on_disk);
    auto r = delete_if_unchanged(file, c.expected);
    if (c.removed) {
      EXPECT_EQ(outcome(r), "ok") << c.name;
      EXPECT_FALSE(test::exists_no_follow(file)) << c.name;
    } else {
      EXPECT_EQ(outcome(r), error_text(FileErrorKind::race, file)) << c.name;
      if (c.on_disk) {
        EXPECT_EQ(read_file(file), *c.on_disk) << c.name;
      }
    }
  }
}

TEST_F(DeleteIfUnchanged, ThroughALinkRemovesTheTargetAndLeavesTheLinkDangling) {
  write_file(dir() / "real", "ours");
  fs::create_symlink(dir() / "real", dir() / "link");
  ASSERT_EQ(outcome(delete_if_unchanged(dir() / "link", "ours")), "ok");
  EXPECT_FALSE(test::exists_no_follow(dir() / "real"));
  EXPECT_TRUE(fs::is_symlink(dir() / "link"));
}

TEST_F(DeleteIfUnchanged, ChangedTargetThroughALinkIsARaceNamingTheLink) {
  write_file(dir() / "real", "theirs");
  fs::create_symlink(dir() / "real", dir() / "link");
  EXPECT_EQ(outcome(delete_if_unchanged(dir() / "link", "ours")), error_text(FileErrorKind::race, dir() / "link"));
  EXPECT_EQ(read_file(dir() / "real"), "theirs");
}

TEST_F(DeleteIfUnchanged, FolderFailsWithIo) {
  fs::create_directories(dir() / "folder");
  EXPECT_EQ(outcome(delete_if_unchanged(dir() / "folder", "")), error_text(FileErrorKind::io, dir() / "folder"));
  EXPECT_TRUE(fs::is_directory(dir() / "folder"));
}

}  // namespace
}  // namespace vc
