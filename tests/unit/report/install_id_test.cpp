#include <sys/stat.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/api/install_id.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

const std::string kId = "123e4567-e89b-42d3-a456-426614174000";

class InstallId : public testing::Test {
 protected:
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override { ::umask(old_umask_); }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path file() const { return data() / "install-id"; }
  bool no_temporary_files() const {
    for (const auto& e : fs::directory_iterator(data()))
      if (e.path().filename().string().starts_with(".tmp")) return false;
    return true;
  }
  test::TempDir dir_;
  ReportState state_;
  mode_t old_umask_ = 0;
};

TEST_F(InstallId, MissingFileIsCreatedWith36BytesAndMode0600) {
  auto id = load_or_create_install_id(state_, data());  // the data folder is missing too
  ASSERT_TRUE(id);
  EXPECT_EQ(read_file(file()), uuid_text(*id));
  EXPECT_EQ(read_file(file()).size(), 36u);
  EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ((*id)[6] >> 4, 4);  // version 4
  EXPECT_TRUE(no_temporary_files());
  EXPECT_EQ(state_.install_id, *id);
}

TEST_F(InstallId, KnownIdIsKeptForTheRun) {
  auto first = load_or_create_install_id(state_, data());
  ASSERT_TRUE(first);
  fs::remove(file());
  auto second = load_or_create_install_id(state_, data());
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_FALSE(fs::exists(file()));
}

struct ContentCase {
  const char* name;
  std::string content;
  bool accepted;  // else replaced by a new id
};

std::ostream& operator<<(std::ostream& os, const ContentCase& c) { return os << c.name; }

const ContentCase kContents[] = {
    {"exact", kId, true},
    {"line_break", kId + "\n", true},
    {"crlf", kId + "\r\n", true},
    {"spaces_around", "  " + kId + "  ", true},
    {"unicode_white_space", "\u00a0\u2003" + kId + "\u3000\n", true},
    {"upper_case", "123E4567-E89B-42D3-A456-426614174000", true},
    {"braced", "{" + kId + "}", true},
    {"urn", "urn:uuid:" + kId, true},
    {"bare_hex", "123e4567e89b42d3a456426614174000", true},
    {"not_a_uuid", "hello", false},
    {"empty", "", false},
    {"white_space_only", " \n", false},
    {"trailing_text", kId + " x", false},
    {"zero_width_space", kId + "\u200b", false},  // Cf, not White_Space
    {"not_utf8", "\xff\xfe" + kId, false},
    {"one_digit_short", kId.substr(0, 35), false},
};

class InstallIdContent : public InstallId, public testing::WithParamInterface<ContentCase> {};

TEST_P(InstallIdContent, AcceptedUnchangedOrReplaced) {
  const auto& c = GetParam();
  write_file(file(), c.content);
  auto id = load_or_create_install_id(state_, data());
  ASSERT_TRUE(id);
  if (c.accepted) {
    EXPECT_EQ(uuid_text(*id), kId);
    EXPECT_EQ(read_file(file()), c.content);  // not rewritten
  } else {
    EXPECT_EQ(read_file(file()), uuid_text(*id));
    EXPECT_NE(uuid_text(*id), kId);
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_TRUE(no_temporary_files());
}

INSTANTIATE_TEST_SUITE_P(Files, InstallIdContent, testing::ValuesIn(kContents),
                         [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

TEST_F(InstallId, NoRegularFileInPlaceIsAnErrorAndNothingIsCached) {
  // A FIFO nobody writes to would block a plain read forever, with the report lock held.
  const std::pair<const char*, std::function<void(const fs::path&)>> places[] = {
      {"folder", [](const fs::path& p) { fs::create_directories(p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const auto& [name, make] : places) {
    SCOPED_TRACE(name);
    ReportState state;
    fs::create_directories(data());
    make(file());
    auto id = load_or_create_install_id(state, data());
    ASSERT_FALSE(id);
    EXPECT_FALSE(state.install_id.has_value());
    EXPECT_TRUE(fs::exists(fs::symlink_status(file())));
    fs::remove(file());
    EXPECT_TRUE(load_or_create_install_id(state, data()));  // the next caller tries again
    fs::remove(file());
  }
}

TEST_F(InstallId, DataFolderThatCannotBeCreatedIsAnError) {
  write_file(data(), "a file in the folder's place");
  EXPECT_FALSE(load_or_create_install_id(state_, data()));
}

TEST_F(InstallId, TwoWritersRacingEndWithOneId) {
  // Two runs (two report states) create the id at the same moment: the no-replace move
  // lets one win and the other read the winner's file.
  for (int round = 0; round < 100; ++round) {
    test::TempDir dir;
    const fs::path data = dir.path() / "data";
    ReportState a, b;
    Expected<Uuid, std::error_code> ra = Unexpected(std::error_code()), rb = Unexpected(std::error_code());
    std::atomic<int> ready{0};
    auto run = [&](ReportState& s, Expected<Uuid, std::error_code>& r) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      r = load_or_create_install_id(s, data);
    };
    std::thread ta(run, std::ref(a), std::ref(ra)), tb(run, std::ref(b), std::ref(rb));
    ta.join();
    tb.join();
    ASSERT_TRUE(ra && rb) << "round " << round;
    ASSERT_EQ(*ra, *rb) << "round " << round;
    ASSERT_EQ(read_file(data / "install-id"), uuid_text(*ra));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(data)) ++entries;
    ASSERT_EQ(entries, 1u) << "round " << round;  // no temporary file left
  }
}

}  // namespace
}  // namespace vc
