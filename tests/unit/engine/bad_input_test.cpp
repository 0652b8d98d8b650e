// Configuration paths that are not files, folders the user may not write, a full disk:
// a typed error, every file as it was, no temporary file left.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/engine/restore.hpp"
#include "support/unprivileged.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

struct PathCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // puts something in the settings file's place
  std::string kind;
};

TEST(EngineBadInput, SettingsPathThatIsNoFile) {
  const std::vector<PathCase> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "io"},
      {"a FIFO",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       "io"},
      {"a link to nowhere",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         fs::create_symlink(p.parent_path() / "gone.json", p);
       },
       "io"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    c.make(h.settings());
    const auto status_before = fs::symlink_status(h.settings()).type();
    auto r = h.run("cc");
    ASSERT_FALSE(r);
    EXPECT_EQ(file_error_kind_word(r.error().error.kind), c.kind);
    EXPECT_EQ(r.error().error.file, h.settings().string());
    EXPECT_EQ(fs::symlink_status(h.settings()).type(), status_before);
    EXPECT_FALSE(h.record("cc"));
    EXPECT_TRUE(h.backups().empty());
    EXPECT_TRUE(test::temp_files_under(h.home).empty());
  }
}

TEST(EngineBadInput, ReadOnlyFolderAsAnOrdinaryUser) {
  EngineHome h;
  const std::string original = R"({"theme": "dark"})";
  write_file(h.settings(), original);
  fs::create_directories(h.data());
  fs::permissions(h.t.dir.path(), fs::perms(0755));
  test::give_to_nobody(h.home);
  fs::permissions(h.settings().parent_path(), fs::perms(0555));
  const std::string outcome = test::run_unprivileged([&] {
    auto r = run_tool_operation(h.ctx(), ToolOperation{"connect", "cc", "claude-sonnet-5-5", {}, test::kTestKey});
    return test::problem_text(r);
  });
  EXPECT_EQ(outcome, R"({"type":"file","error":{"kind":"permission","file":")" + h.settings().string() +
                         R"("},"file":"~/.claude/settings.json"})");
  EXPECT_EQ(read_file(h.settings()), original);
  EXPECT_FALSE(h.record("cc"));
  EXPECT_TRUE(h.backups().empty());
  EXPECT_TRUE(test::temp_files_under(h.home).empty());
}

// The same on the way back: a connected tool whose settings file has since become
// something else, or whose folder the user may no longer write.
TEST(EngineBadInput, RestoreOfAPathThatIsNoLongerAWritableFile) {
  const std::vector<PathCase> cases = {
      {"a folder",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p);
       },
       "io"},
      {"a FIFO",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       "io"},
      {"a read-only folder",
       [](const fs::path& p) {
         // Changed since the connect, so the restore goes key by key and must write.
         write_file(p, read_file(p).substr(0, read_file(p).rfind('}')) + ", \"mine\": 1}");
         fs::permissions(p.parent_path(), fs::perms(0555));
       },
       "permission"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    write_file(h.settings(), R"({"theme": "dark"})");
    ASSERT_TRUE(h.run("cc"));
    const std::string record = read_file(record_path(h.data(), "cc"));
    const auto backups = h.backups();
    c.make(h.settings());
    const auto status_before = fs::symlink_status(h.settings()).type();
    const std::optional<std::string> bytes_before =
        fs::is_regular_file(fs::symlink_status(h.settings())) ? std::optional(read_file(h.settings())) : std::nullopt;
    fs::permissions(h.t.dir.path(), fs::perms(0755));
    test::give_to_nobody(h.home);
    const std::string outcome = test::run_unprivileged([&] {
      auto r = restore_tool_files(h.data(), "cc");
      return r ? std::string("restored") : file_error_kind_word(r.error().kind);
    });
    EXPECT_EQ(outcome, c.kind);
    EXPECT_EQ(fs::symlink_status(h.settings()).type(), status_before);
    if (bytes_before) {
      EXPECT_EQ(read_file(h.settings()), *bytes_before);
    }
    EXPECT_EQ(read_file(record_path(h.data(), "cc")), record);
    EXPECT_EQ(h.backups(), backups);
    EXPECT_TRUE(test::temp_files_under(h.home).empty());
  }
}

// Runs `body` in a child with a mount namespace of its own, where `dir` is a tmpfs of
// `bytes` bytes; the child's answer comes back as text.
std::string on_small_tmpfs(const fs::path& dir, std::size_t bytes, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    const std::string options = "size=" + std::to_string(bytes);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
      out = "<no tmpfs>";
    else
      out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(EngineBadInput, FullDiskLeavesEverythingAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  EngineHome h;
  const std::string original = "{\"theme\": \"dark\", \"pad\": \"" + std::string(20000, 'x') + "\"}";
  // Fill levels: the disk runs full at the backup, at the record, at the settings file.
  for (std::size_t spare : {std::size_t(4096), std::size_t(24576), std::size_t(36864)}) {
    SCOPED_TRACE(spare);
    const std::string outcome = on_small_tmpfs(h.home, 256 * 1024, [&] {
      write_file(h.settings(), original);
      fs::create_directories(h.data());
      // Take all but `spare` bytes of the file system.
      const fs::path filler = h.at("filler");
      const auto space = fs::space(h.home);
      if (space.available > spare) write_file(filler, std::string(space.available - spare, 'f'));
      auto r = run_tool_operation(h.ctx(), ToolOperation{"connect", "cc", "claude-sonnet-5-5", {}, test::kTestKey});
      std::string text = test::problem_text(r);
      if (!r) {
        text += read_file(h.settings()) == original ? " same" : " CHANGED";
        text += h.record("cc") ? " RECORD" : " no-record";
        text += h.backups().empty() ? " no-backup" : " BACKUP";
        text += test::temp_files_under(h.home).empty() ? " no-temp" : " TEMP";
      }
      return text;
    });
    if (outcome == "<no tmpfs>") GTEST_SKIP() << "no tmpfs here";
    EXPECT_NE(outcome.find("\"kind\":\"io\""), std::string::npos) << outcome;
    EXPECT_NE(outcome.find(" same no-record no-backup no-temp"), std::string::npos) << outcome;
  }
}

}  // namespace
}  // namespace vc
