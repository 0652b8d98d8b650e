// A connect killed in the middle of a file write leaves its temporary file, which may
// hold the key, beside the user's files. The next connect or restore removes it, and
// only it: the user's own files whose names merely begin like ours stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/engine/restore.hpp"
#include "unit/engine/engine_home.hpp"
#include "unit/engine_faults/file_call_hooks.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

// Runs a connect of Claude Code in a child process that is killed (SIGKILL, no clean-up)
// just before its settings file's temporary file is flushed; true when it died so.
bool connect_killed_in_settings_write(EngineHome& h) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const fs::path folder = h.settings().parent_path();
    test::on_temp_sync([folder](const fs::path& temp) {
      if (temp.parent_path() == folder) ::raise(SIGKILL);
    });
    (void)h.run("cc");
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(KilledWrite, TheNextRunRemovesItsLeftoverAndKeepsTheUsersLookAlikes) {
  // The user's copies, private like the file they copied, named as people name copies.
  const std::vector<std::string> users_files = {".desktop-backup", ".desktop-notes1", ".desktop-settings.json.bak"};
  const std::vector<std::pair<std::string, std::function<bool(EngineHome&)>>> next_runs = {
      {"connect", [](EngineHome& h) { return bool(h.run("cc")); }},
      {"restore", [](EngineHome& h) { return bool(restore_tool_files(h.data(), "cc")); }},
  };
  for (const auto& [name, next_run] : next_runs) {
    SCOPED_TRACE(name);
    EngineHome h;
    write_file(h.settings(), "{\"theme\": \"dark\"}\n");
    for (const auto& file : users_files) {
      write_file(h.at(".claude") / file, "the user's " + file);
      ASSERT_EQ(::chmod((h.at(".claude") / file).c_str(), 0600), 0);
    }

    ASSERT_TRUE(connect_killed_in_settings_write(h));
    std::vector<fs::path> leftovers;
    for (const auto& temp : test::temp_files_under(h.home))
      if (std::find(users_files.begin(), users_files.end(), temp.filename()) == users_files.end())
        leftovers.push_back(temp);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].parent_path(), h.at(".claude"));

    EXPECT_TRUE(next_run(h));
    EXPECT_FALSE(fs::exists(leftovers[0]));
    for (const auto& file : users_files) EXPECT_EQ(read_file(h.at(".claude") / file), "the user's " + file) << file;
  }
}

}  // namespace
}  // namespace vc
