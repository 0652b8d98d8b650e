// What the simulation stands on: the decoder reads any bytes as a script, a stop leaves
// the disk as the stopped step left it, and file modes bind the application's steps even
// when the tests run as root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_roads/app_stop.hpp"
#include "engine_roads/file_modes_bind.hpp"
#include "engine_roads/script.hpp"
#include "support/temp_dir.hpp"

namespace vc::roads {
namespace {

namespace fs = std::filesystem;

TEST(EngineRoadsScript, ReadsAnyBytesAsAScript) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t steps;
    Op first;
  } cases[] = {
      {"empty", "", 0, Op::restart},
      {"a header only", std::string(5, '\x7f'), 0, Op::restart},
      {"a step cut short", std::string(5, '\0') + "\x02\x01", 0, Op::restart},
      {"op numbers wrap", std::string(5, '\0') + std::string{static_cast<char>(Op::count), 0, 0, 0}, 1, Op::connect},
      {"forty steps at most", std::string(5 + 4 * 50, '\x02'), kMaxSteps, Op::restore},
  };
  for (const auto& c : cases) {
    const Script s = decode_script(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(s.steps.size(), c.steps) << c.name;
    if (!s.steps.empty()) EXPECT_EQ(s.steps.front().op, c.first) << c.name;
  }

  Script s;
  s.world = World{0x15, true, 3, 0x2c, 0x2f3, false};
  s.steps = {{Op::connect, 2, 7, 0xc5}, {Op::edit_record, 6, 1, 2}};
  const std::string bytes = encode_script(s);
  const Script back = decode_script(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(back.world.existing, 0x15);
  EXPECT_TRUE(back.world.opencode_jsonc);
  EXPECT_EQ(back.world.models, 0x2f3);
  EXPECT_FALSE(back.world.key_stored);
  ASSERT_EQ(back.steps.size(), 2u);
  EXPECT_EQ(back.steps[0].op, Op::connect);
  EXPECT_TRUE(stops(back.steps[0]));
  EXPECT_EQ(stop_moment(back.steps[0]), 6u);
  EXPECT_EQ(back.steps[1].op, Op::edit_record);
  EXPECT_FALSE(stops(back.steps[1]));
}

bool writes(const fs::path& p, const std::string& bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

TEST(EngineRoadsStop, LeavesTheDiskAsTheStoppedStepLeftIt) {
  test::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "logs");
  arm_stop(root, root / "logs", 3);
  EXPECT_TRUE(writes(root / "first", "1"));          // changes 1 and 2: made and written
  EXPECT_TRUE(writes(root / "logs" / "line", "x"));  // a log line is not counted
  EXPECT_FALSE(writes(root / "second", "2"));        // change 3: the application stops here
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(writes(root / "logs" / "line", "y"));  // and writes no more log either
  EXPECT_NE(::rename((root / "first").c_str(), (root / "moved").c_str()), 0);
  EXPECT_NE(::unlink((root / "first").c_str()), 0);
  EXPECT_TRUE(stop_reached());
  EXPECT_TRUE(disarm_stop());
  EXPECT_TRUE(fs::exists(root / "first"));
  EXPECT_FALSE(fs::exists(root / "second"));
  EXPECT_FALSE(fs::exists(root / "moved"));
  EXPECT_TRUE(writes(root / "after", "3"));  // disarmed: nothing stops
  EXPECT_FALSE(disarm_stop());
}

TEST(EngineRoadsModes, BindTheApplicationsStepsAsForAnyUser) {
  test::TempDir dir;
  const fs::path file = dir.path() / "read-only.json";
  ASSERT_TRUE(writes(file, "{}"));
  ::chmod(file.c_str(), 0444);
  {
    ModesBind modes;
    EXPECT_FALSE(writes(file, "{\"x\":1}"));
  }
  // As root the mode binds only within; as anyone else it always does.
  EXPECT_EQ(writes(file, "{\"x\":1}"), ::geteuid() == 0);
}

}  // namespace
}  // namespace vc::roads
