#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/engine/planned_write.hpp"
#include "file_checks.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::read_file;
using test::temp_files;
using test::write_file;

class WritePlannedFiles : public ::testing::Test {
 protected:
  test::TempDir tmp;
  fs::path at(const std::string& name) const { return tmp.path() / name; }

  std::optional<std::string> content(const std::string& name) const {
    if (!test::exists_no_follow(at(name))) return std::nullopt;
    return read_file(at(name));
  }
};

TEST_F(WritePlannedFiles, EmptyListSucceeds) { EXPECT_EQ(outcome(write_planned_files({})), "ok"); }

TEST_F(WritePlannedFiles, AppliesCreateChangeAndDeleteInOrder) {
  write_file(at("changed"), "c0");
  write_file(at("deleted"), "d0");
  const std::vector<PlannedWrite> writes = {
      {at("created"), std::nullopt, "n1"},
      {at("changed"), "c0", "c1"},
      {at("deleted"), "d0", std::nullopt},
      {at("never"), std::nullopt, std::nullopt},
  };
  ASSERT_EQ(outcome(write_planned_files(writes)), "ok");
  EXPECT_EQ(content("created"), "n1");
  EXPECT_EQ(content("changed"), "c1");
  EXPECT_EQ(content("deleted"), std::nullopt);
  EXPECT_EQ(content("never"), std::nullopt);
}

TEST_F(WritePlannedFiles, UnchangedContentIsNotRewritten) {
  write_file(at("same"), "s");
  ASSERT_EQ(::chmod(at("same").c_str(), 0644), 0);
  struct stat before {};
  ASSERT_EQ(::stat(at("same").c_str(), &before), 0);

  ASSERT_EQ(outcome(write_planned_files({{at("same"), "s", "s"}})), "ok");

  struct stat after {};
  ASSERT_EQ(::stat(at("same").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a rewrite would rename a new inode in
  EXPECT_EQ(test::mode_of(at("same")), 0644u);
}

TEST_F(WritePlannedFiles, ThirdWriteRacingUndoesTheFirstTwo) {
  write_file(at("second"), "two-old");
  write_file(at("third"), "theirs");  // changed by someone else after our read
  const std::vector<PlannedWrite> writes = {
      {at("first"), std::nullopt, "one-new"},
      {at("second"), "two-old", "two-new"},
      {at("third"), "three-old", "three-new"},
  };

  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::race, at("third")));
  EXPECT_EQ(content("first"), std::nullopt);  // created by the run, deleted again
  EXPECT_EQ(content("second"), "two-old");
  EXPECT_EQ(content("third"), "theirs");
  EXPECT_TRUE(temp_files(tmp.path()).empty());
}

TEST_F(WritePlannedFiles, UndoRestoresADeletedFile) {
  write_file(at("gone"), "keep me");
  const std::vector<PlannedWrite> writes = {
      {at("gone"), "keep me", std::nullopt},
      {at("missing"), "expected but absent", "x"},
  };
  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::race, at("missing")));
  EXPECT_EQ(content("gone"), "keep me");
  EXPECT_EQ(content("missing"), std::nullopt);
}

TEST_F(WritePlannedFiles, UndoRunsLastFirst) {
  // Undone first to last, the delete of the first write would find "b" and fail, and
  // the second undo would leave "a" behind.
  write_file(at("other"), "theirs");
  const std::vector<PlannedWrite> writes = {
      {at("twice"), std::nullopt, "a"},
      {at("twice"), "a", "b"},
      {at("other"), "ours", "x"},
  };
  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::race, at("other")));
  EXPECT_EQ(content("twice"), std::nullopt);
}

TEST_F(WritePlannedFiles, SkippedWriteIsWrittenAgainWithTheSameBytesOnUndo) {
  write_file(at("same"), "s");
  ASSERT_EQ(::chmod(at("same").c_str(), 0644), 0);
  const std::vector<PlannedWrite> writes = {
      {at("same"), "s", "s"},
      {at("fails"), "expected", "x"},
  };
  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::race, at("fails")));
  EXPECT_EQ(content("same"), "s");
  EXPECT_EQ(test::mode_of(at("same")), 0600u);  // rewritten through a temporary file
}

TEST_F(WritePlannedFiles, FirstWriteFailingLeavesEverythingAsItWas) {
  write_file(at("second"), "2");
  const std::vector<PlannedWrite> writes = {
      {at("first"), "expected", "x"},
      {at("second"), "2", "3"},
  };
  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::race, at("first")));
  EXPECT_EQ(content("first"), std::nullopt);
  EXPECT_EQ(content("second"), "2");
}

TEST_F(WritePlannedFiles, ReadOnlyFileFailsWithPermissionAndUndoes) {
  write_file(at("a"), "a0");
  write_file(at("locked"), "l0");
  ASSERT_EQ(::chmod(at("locked").c_str(), 0444), 0);
  const std::vector<PlannedWrite> writes = {
      {at("a"), "a0", "a1"},
      {at("locked"), "l0", "l1"},
  };
  EXPECT_EQ(outcome(write_planned_files(writes)), error_text(FileErrorKind::permission, at("locked")));
  EXPECT_EQ(content("a"), "a0");
  EXPECT_EQ(content("locked"), "l0");
}

}  // namespace
}  // namespace vc
