#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/engine/file_error_from_io.hpp"
#include "core/engine/read_text_file.hpp"
#include "record_checks.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::outcome;
using test::write_file;

TEST(ReadTextFile, BytesExactlyAsStored) {
  test::TempDir tmp;
  const std::string bytes("\xef\xbb\xbf\xff\xfe\0\r\n", 8);
  write_file(tmp / "f", bytes);
  auto r = read_text_file(tmp / "f");
  ASSERT_EQ(outcome(r), "ok");
  EXPECT_EQ(*r, bytes);

  write_file(tmp / "empty", "");
  EXPECT_EQ(*read_text_file(tmp / "empty"), "");
}

TEST(ReadTextFile, MissingFileIsNoneNotAnError) {
  test::TempDir tmp;
  fs::create_symlink(tmp / "nowhere", tmp / "dangling");
  for (const fs::path& p : {tmp / "missing", tmp / "no" / "such" / "folder", tmp / "dangling"}) {
    auto r = read_text_file(p);
    ASSERT_EQ(outcome(r), "ok") << p;
    EXPECT_FALSE(r->has_value()) << p;
  }
}

TEST(ReadTextFile, WhatIsNotARegularFileFailsWithIo) {
  test::TempDir tmp;
  fs::create_directories(tmp / "folder");
  write_file(tmp / "plain", "x");
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);  // must not wait for a writer
  for (const fs::path& p : {tmp / "folder", tmp / "plain" / "child", tmp / "fifo"})
    EXPECT_EQ(outcome(read_text_file(p)), error_text(FileErrorKind::io, p));
}

TEST(ReadTextFile, UnreadableFileFailsWithPermission) {
  test::TempDir tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  write_file(tmp / "secret", "x");
  ASSERT_EQ(::chmod((tmp / "secret").c_str(), 0600), 0);  // root's
  const fs::path p = tmp / "secret";
  EXPECT_EQ(test::run_unprivileged([&] { return outcome(read_text_file(p)); }),
            error_text(FileErrorKind::permission, p));
}

TEST(FileErrorFromIo, RefusalsArePermissionEverythingElseIo) {
  struct Case {
    std::errc code;
    FileErrorKind kind;
  };
  const Case cases[] = {
      {std::errc::permission_denied, FileErrorKind::permission},
      {std::errc::operation_not_permitted, FileErrorKind::permission},
      {std::errc::read_only_file_system, FileErrorKind::permission},
      {std::errc::io_error, FileErrorKind::io},
      {std::errc::no_space_on_device, FileErrorKind::io},
      {std::errc::no_such_file_or_directory, FileErrorKind::io},
      {std::errc::is_a_directory, FileErrorKind::io},
      {std::errc::too_many_symbolic_link_levels, FileErrorKind::io},
      {std::errc::file_exists, FileErrorKind::io},
  };
  for (const auto& c : cases) {
    FileError e = file_error_from_io("/x/y.json", std::make_error_code(c.code));
    EXPECT_EQ(e.kind, c.kind) << std::make_error_code(c.code).message();
    EXPECT_EQ(e.file, "/x/y.json");
  }
}

TEST(FileErrorFromIo, PathTextIsLossyUtf8OfThePathGiven) {
  FileError e = file_error_from_io("/home/u/caf\xe9/\xff\xfe.json", std::make_error_code(std::errc::io_error));
  EXPECT_EQ(e.file, "/home/u/caf\xef\xbf\xbd/\xef\xbf\xbd\xef\xbf\xbd.json");
  EXPECT_EQ(file_error_from_io("rel/../x", std::make_error_code(std::errc::io_error)).file, "rel/../x");
}

}  // namespace
}  // namespace vc
