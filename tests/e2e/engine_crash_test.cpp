// Crash safety of connect and restore: the process is killed (SIGKILL) at every moment
// of its file writes in turn: before and after creating each temporary file, writing
// it, flushing it, renaming it into place and removing a file, for the backups, the
// record and the tool's files alike. After each kill every configuration file must hold
// either its complete old or its complete new bytes, and a restore_all in a new process
// must bring every file back.
#include <gtest/gtest.h>

#include <map>

#include "e2e/driver.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using Files = std::map<fs::path, std::optional<std::string>>;  // relative to home; none: absent

constexpr const char* kOrigin = "https://api.vellumcrest.ai";

// Claude Desktop's three files (its entry not there yet, one with CR LF line ends) and
// Gemini CLI's two.
const Files kOriginals = {
    {"Library/Application Support/Claude-3p/claude_desktop_config.json",
     "{\r\n  // the user's own\r\n  \"mcpServers\": {\"x\": {\"command\": \"run\"}}\r\n}\r\n"},
    {"Library/Application Support/Claude-3p/configLibrary/_meta.json",
     "{\"entries\": [{\"id\": \"corp\", \"name\": \"Corp gateway\"}], \"appliedId\": \"corp\"}\n"},
    {"Library/Application Support/Claude-3p/configLibrary/b3691134-cde5-4cb1-9a63-94fe7eae68f4.json",
     std::nullopt},
    {".gemini/.env", "# mine\nOTHER=1\nGEMINI_API_KEY=old-key\n"},
    {".gemini/settings.json", "{\n  \"theme\": \"Dracula\", /* keep */\n  \"model\": {\"name\": \"gemini-old\"}\n}\n"},
};

Files snapshot(const fs::path& home, const Files& like) {
  Files out;
  for (const auto& [rel, _] : like) {
    std::error_code ec;
    out[rel] = fs::exists(home / rel, ec) ? std::optional<std::string>(test::read_file(home / rel)) : std::nullopt;
  }
  return out;
}

void lay_out(const fs::path& home, const Files& files) {
  for (const auto& [rel, bytes] : files)
    if (bytes) test::write_file(home / rel, *bytes);
}

std::vector<fs::path> temp_files(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().starts_with(".desktop-")) out.push_back(e.path());
  return out;
}

class EngineCrash : public ::testing::Test {
 protected:
  // The home lives at one fixed path for the whole test: records name absolute paths,
  // so every run starts from a copy laid out at the same place.
  fs::path home() const { return root_ / "home"; }

  ProcessResult probe(const std::vector<std::string>& args, long kill_at = 0) {
    std::vector<std::string> argv = {VC_ENGINE_PROBE, home().string(), kOrigin};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = {{"HOME", home().string()}};
    if (kill_at > 0) {
      env["LD_PRELOAD"] = VC_FAULT_FS_LIBRARY;
      env["VC_KILL_AT"] = std::to_string(kill_at);
      env["VC_KILL_UNDER"] = home().string();
    }
    return run_process(argv, env);
  }

  // Puts the whole home back as it was saved.
  void reset_to(const fs::path& saved) {
    fs::remove_all(home());
    fs::copy(saved, home(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  void save_as(const fs::path& saved) {
    fs::remove_all(saved);
    fs::copy(home(), saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  struct Tally {
    long kill_points = 0;
    int damaged = 0;       // a file neither complete old nor complete new
    int lost = 0;          // a file restore_all did not bring back
    int temp_left = 0;     // kills that left a temporary file behind
    int temp_after = 0;    // temporary files still there after the restore_all
  };

  // Kills `args` at every moment in turn, starting each time from `start`.
  Tally kill_everywhere(const fs::path& start, const std::vector<std::string>& args, const Files& old_bytes,
                        const Files& new_bytes, const Files& restored) {
    Tally t;
    for (long k = 1;; ++k) {
      reset_to(start);
      const ProcessResult run = probe(args, k);
      if (run.status != 128 + 9) {
        EXPECT_EQ(run.status, 0) << run.out << run.err;  // ran to its end: every moment was tried
        break;
      }
      ++t.kill_points;
      const Files now = snapshot(home(), old_bytes);
      for (const auto& [rel, bytes] : now)
        if (bytes != old_bytes.at(rel) && bytes != new_bytes.at(rel)) {
          ++t.damaged;
          ADD_FAILURE() << "kill " << k << ": " << rel << " holds neither old nor new bytes";
        }
      if (!temp_files(home()).empty()) ++t.temp_left;

      const ProcessResult again = probe({"restore_all"});
      EXPECT_EQ(again.status, 0) << "kill " << k << ": " << again.out;
      const Files back = snapshot(home(), old_bytes);
      for (const auto& [rel, bytes] : back)
        if (bytes != restored.at(rel)) {
          ++t.lost;
          ADD_FAILURE() << "kill " << k << ": restore_all left " << rel << " as\n" << bytes.value_or("<absent>");
        }
      t.temp_after += static_cast<int>(temp_files(home()).size());
    }
    return t;
  }

  test::TempDir root_;
};

TEST_F(EngineCrash, KilledAtEveryWriteOfAConnectAndOfARestore) {
  lay_out(home(), kOriginals);
  const fs::path originals = root_ / "originals";
  save_as(originals);

  // What an uninterrupted connect writes.
  ASSERT_EQ(probe({"connect", "cd", "claude-sonnet-5-5"}).status, 0);
  const Files cd_new = snapshot(home(), kOriginals);
  reset_to(originals);

  const Tally connect = kill_everywhere(originals, {"connect", "cd", "claude-sonnet-5-5"}, kOriginals, cd_new, kOriginals);

  // A restore of Gemini CLI after the user changed one of our keys and added their own.
  reset_to(originals);
  ASSERT_EQ(probe({"connect", "gm", "gemini-4-neon"}).status, 0);
  test::write_file(home() / ".gemini/.env",
                   test::read_file(home() / ".gemini/.env") + "MINE=2\n");
  const std::string settings = test::read_file(home() / ".gemini/settings.json");
  test::write_file(home() / ".gemini/settings.json", settings.substr(0, settings.rfind('}')) + ", \"extra\": 1}\n");
  const fs::path connected = root_ / "connected";
  save_as(connected);
  const Files before_restore = snapshot(home(), kOriginals);
  ASSERT_EQ(probe({"restore", "gm"}).status, 0);
  const Files after_restore = snapshot(home(), kOriginals);
  ASSERT_EQ(after_restore.at(".gemini/.env"), "# mine\nOTHER=1\nGEMINI_API_KEY=old-key\nMINE=2\n");

  const Tally restore = kill_everywhere(connected, {"restore", "gm"}, before_restore, after_restore, after_restore);

  std::cout << "[ crash    ] connect: " << connect.kill_points << " kill points, " << connect.damaged << " damaged, "
            << connect.lost << " lost, " << connect.temp_left << " kills left a temporary file, " << connect.temp_after
            << " left after restore_all\n"
            << "[ crash    ] restore: " << restore.kill_points << " kill points, " << restore.damaged << " damaged, "
            << restore.lost << " lost, " << restore.temp_left << " kills left a temporary file, " << restore.temp_after
            << " left after restore_all\n";
  EXPECT_GT(connect.kill_points, 40);
  EXPECT_GT(restore.kill_points, 10);
  EXPECT_EQ(connect.temp_after + restore.temp_after, 0);
}

}  // namespace
}  // namespace vc::e2e
