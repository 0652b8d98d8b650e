#include <fcntl.h>
#include <re2/re2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "unit/diag/log_test_support.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    old_umask_ = ::umask(022);
    logger_.log_dir = dir_ / "data" / "logs";
  }
  void TearDown() override { ::umask(old_umask_); }

  fs::path current() const { return logger_.log_dir / "desktop.log"; }
  fs::path previous() const { return logger_.log_dir / "desktop.log.1"; }
  static std::string line_of(std::size_t bytes) { return std::string(bytes - 1, 'x') + "\n"; }

  test::TempDir dir_;
  Logger logger_;
  mode_t old_umask_ = 0;
};

TEST_F(LogFile, MissingFolderIsCreatedAtTheFirstLine) {
  ASSERT_FALSE(fs::exists(dir_ / "data"));
  log_event(logger_, "INFO", "startup", {{"version", "1.1.0"}});
  const std::string text = read_file(current());
  EXPECT_TRUE(RE2::FullMatch(text, R"(\S+Z INFO startup version=1\.1\.0\n)")) << text;
}

TEST_F(LogFile, CreatedWithMode0600UnderUmask022) {
  log_event(logger_, "INFO", "startup", {});
  EXPECT_EQ(fs::status(current()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogFile, ExistingFileKeepsItsMode) {
  write_file(current(), "old\n");
  fs::permissions(current(), fs::perms(0644));
  ASSERT_TRUE(append_log_line(logger_, "new\n"));
  EXPECT_EQ(fs::status(current()).permissions(), fs::perms(0644));
  EXPECT_EQ(read_file(current()), "old\nnew\n");
}

TEST_F(LogFile, RotatesWhenTheLineWouldPassTheLimit) {
  write_file(current(), std::string(524200, 'a'));
  write_file(previous(), "older generation\n");
  const std::string line = line_of(100);
  ASSERT_TRUE(append_log_line(logger_, line));
  EXPECT_EQ(read_file(previous()), std::string(524200, 'a'));
  EXPECT_EQ(read_file(current()), line);
}

TEST_F(LogFile, LineThatReachesTheLimitExactlyIsAppended) {
  write_file(current(), std::string(524200, 'a'));
  ASSERT_TRUE(append_log_line(logger_, line_of(88)));
  EXPECT_EQ(fs::file_size(current()), LOG_ROTATE_BYTES);
  EXPECT_FALSE(fs::exists(previous()));
}

// A rotation that cannot happen (a folder in desktop.log.1's place) costs no line: the
// file grows past its bound, and the first line after the way is clear rotates it.
TEST_F(LogFile, ARotationThatCannotHappenStillWritesTheLine) {
  write_file(current(), std::string(524200, 'a'));
  write_file(previous() / "blocker", "");  // a non-empty folder cannot be renamed over
  EXPECT_TRUE(append_log_line(logger_, line_of(100)));
  log_event(logger_, "INFO", "next", {});
  const std::string grown = read_file(current());
  EXPECT_EQ(grown.substr(0, 524300), std::string(524200, 'a') + line_of(100));
  EXPECT_TRUE(RE2::FullMatch(grown.substr(524300), R"(\S+ INFO next\n)")) << grown.substr(524300);
  fs::remove_all(previous());
  EXPECT_TRUE(append_log_line(logger_, line_of(100)));  // the next line tries again
  EXPECT_EQ(read_file(current()), line_of(100));
  EXPECT_EQ(read_file(previous()), grown);
}

TEST_F(LogFile, FolderThatCannotBeCreatedLosesOnlyThatLine) {
  write_file(dir_ / "data", "a file where the data folder should be");
  EXPECT_FALSE(append_log_line(logger_, "lost\n"));
  log_event(logger_, "ERROR", "panic", {{"message", "still fine"}});  // no crash, no throw
  fs::remove(dir_ / "data");
  log_event(logger_, "INFO", "next", {});
  EXPECT_TRUE(RE2::FullMatch(read_file(current()), R"(\S+ INFO next\n)"));
}

TEST_F(LogFile, FifoInTheFilesPlaceIsReplacedWithoutBlocking) {
  fs::create_directories(logger_.log_dir);
  ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0);
  auto append = std::async(std::launch::async, [&] { return bool(append_log_line(logger_, "first\n")); });
  if (append.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Let a writer stuck on the FIFO go before failing.
    const int reader = ::open(current().c_str(), O_RDONLY | O_NONBLOCK);
    append.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "the open blocked on the FIFO";
  }
  EXPECT_TRUE(append.get());
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(current())));  // a FIFO would block the read
  EXPECT_EQ(read_file(current()), "first\n");
}

// In a log folder that others can write to, a desktop.log that is not a regular file of
// this user with one name is never written to, even when writing would succeed (a FIFO
// someone reads, another user's file open to all): a fresh file of the log's own takes
// its place, and what was there gets none of the line.
TEST_F(LogFile, WhatIsNotTheLogsOwnFileIsReplacedNeverWrittenTo) {
  struct Case {
    const char* name;
    std::function<int()> lay;  // makes desktop.log; answers a descriptor to what was there
    std::string left;          // what that then holds
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"a FIFO that someone reads",
       [&] {
         if (::mkfifo(current().c_str(), 0666) != 0) return -1;
         return ::open(current().c_str(), O_RDONLY | O_NONBLOCK);
       },
       "", false},
      {"another user's file, writable by all",
       [&] {
         write_file(current(), "theirs\n");
         if (::chown(current().c_str(), test::kNobodyUid, test::kNogroupGid) != 0) return -1;
         ::chmod(current().c_str(), 0666);
         return ::open(current().c_str(), O_RDONLY);
       },
       "theirs\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;  // only root can give a file to another user
    fs::remove_all(logger_.log_dir);
    fs::create_directories(logger_.log_dir);
    fs::permissions(logger_.log_dir, fs::perms(0777));
    const int was_there = c.lay();
    ASSERT_GE(was_there, 0);

    EXPECT_TRUE(append_log_line(logger_, "first\n"));
    log_event(logger_, "INFO", "second", {});
    struct stat st {};
    ASSERT_EQ(::lstat(current().c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));  // else reading it below could wait for a writer
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto lines = test::split_lines(read_file(current()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    char buf[64];
    const ssize_t n = ::read(was_there, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), c.left);
    ::close(was_there);
  }
}

TEST_F(LogFile, DeletedFileIsRecreatedAtTheNextLine) {
  log_event(logger_, "INFO", "one", {});
  fs::remove(current());
  log_event(logger_, "INFO", "two", {});
  EXPECT_TRUE(RE2::FullMatch(read_file(current()), R"(\S+ INFO two\n)"));
}

TEST_F(LogFile, ConcurrentWritersNeverInterleave) {
  constexpr int kThreads = 8, kLines = 100;  // stays under one rotation
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        log_event(logger_, "INFO", "tick", {{"thread", std::to_string(t)}, {"payload", std::string(400, '.')}});
    });
  for (auto& w : writers) w.join();
  std::string all = read_file(current());
  if (fs::exists(previous())) all = read_file(previous()) + all;
  const auto lines = test::split_lines(all);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : lines) ASSERT_TRUE(RE2::FullMatch(line, R"(\S+Z INFO tick thread=\d payload=\.{400})")) << line;
}

// A link in the place of desktop.log (symbolic, or a second name of a file of the
// user's) is never written through: the file it names keeps its bytes and a fresh log
// starts in its place, a regular file of the log's own.
TEST_F(LogFile, ALinkInTheLogsPlaceIsReplacedNeverWrittenThrough) {
  const fs::path key = dir_ / "home/.ssh/id_rsa";
  const std::string key_bytes = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAA\n";
  struct Case {
    const char* name;
    std::function<void()> link;
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a file of the user's", [&] { fs::create_symlink(key, current()); }},
      {"a relative symbolic link", [&] { fs::create_symlink("../../home/.ssh/id_rsa", current()); }},
      {"a symbolic link to nothing", [&] { fs::create_symlink(dir_ / "home/not-there", current()); }},
      {"a symbolic link to a folder", [&] { fs::create_directory_symlink(dir_ / "home/.ssh", current()); }},
      {"a second name of a file of the user's", [&] { fs::create_hard_link(key, current()); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(logger_.log_dir);
    fs::remove_all(dir_ / "home");
    write_file(key, key_bytes);
    fs::create_directories(logger_.log_dir);
    c.link();

    EXPECT_TRUE(append_log_line(logger_, "first\n")) << c.name;
    log_event(logger_, "INFO", "second", {});
    EXPECT_EQ(read_file(key), key_bytes) << c.name;
    EXPECT_FALSE(fs::exists(dir_ / "home/not-there")) << c.name;
    struct stat st {};
    EXPECT_EQ(::lstat(current().c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_nlink, 1u) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    const auto lines = test::split_lines(S_ISREG(st.st_mode) ? read_file(current()) : "");
    EXPECT_EQ(lines.size(), 2u) << c.name;
    if (lines.size() != 2) continue;
    EXPECT_EQ(lines[0], "first") << c.name;
    EXPECT_TRUE(RE2::FullMatch(lines[1], R"(\S+ INFO second)")) << c.name;
  }
}

// Rotation moves a link in desktop.log's place as the name it is, and replaces one in
// desktop.log.1's place; neither reaches the file behind it.
TEST_F(LogFile, RotationNeverReachesThroughALink) {
  const fs::path key = dir_ / "home/.ssh/id_rsa";
  write_file(key, "key material\n");
  write_file(current(), std::string(524200, 'a'));
  fs::create_symlink(key, previous());
  ASSERT_TRUE(append_log_line(logger_, line_of(100)));
  EXPECT_EQ(read_file(key), "key material\n");
  EXPECT_FALSE(fs::is_symlink(previous()));
  EXPECT_EQ(read_file(previous()), std::string(524200, 'a'));
  EXPECT_EQ(read_file(current()), line_of(100));
}

}  // namespace
}  // namespace vc
