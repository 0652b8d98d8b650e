#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/engine/change_record.hpp"
#include "core/engine/record_writer.hpp"
#include "record_checks.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::outcome;
using test::read_file;
using test::write_file;

Record sample_record() {
  Json before = Json::object();
  before["url"] = "https://example.invalid/v1";
  before["n"] = Json::array({1, 2.5, -3, 100.0, 1e16, 1.5e-7, 18446744073709551615ull});
  before["nested"] = Json::object({{"empty", Json::object()}, {"list", Json::array()}});
  before["text"] = "tab\tquote\"slash/\xe2\x86\x92\x01";
  return Record{
      "cd",
      "claude-opus-4",
      {FileRecord{"/home/u/Library/Application Support/Claude/claude_desktop_config.json", ConfigFormat::json,
                  true, "/data/backups/cd-0-0f8e2a9c-3b1d-4e6f-8a7b-1c2d3e4f5a6b",
                  std::string(64, 'a'),
                  {Field{{"inferenceModels"}, before, std::string(64, 'b'), {}},
                   Field{{"a", "b.c", "d"}, nullptr, std::nullopt, {{"a"}, {"a", "b.c"}}}}},
       FileRecord{"/home/u/.kimi/.env", ConfigFormat::env, false, std::nullopt, "", {}}}};
}

class ChangeRecord : public ::testing::Test {
 protected:
  test::TempDir tmp;
  fs::path data() const { return tmp.path() / "Vellumcrest Desktop"; }
};

TEST_F(ChangeRecord, PathIsRecordsFolderAndToolCode) {
  EXPECT_EQ(record_path("/data", "cc"), fs::path("/data/records/cc.json"));
  EXPECT_EQ(record_path(data(), "wb"), data() / "records" / "wb.json");
}

TEST_F(ChangeRecord, WrittenRecordReadsBackEqual) {
  const Record written = sample_record();
  ASSERT_EQ(outcome(write_change_record(data(), written)), "ok");
  auto loaded = load_record(data(), "cd");
  ASSERT_EQ(outcome(loaded), "ok");
  ASSERT_TRUE(loaded->has_value());
  EXPECT_EQ(**loaded, written);
  EXPECT_EQ(read_file(record_path(data(), "cd")), *record_text(written));
}

TEST_F(ChangeRecord, NoRecordFileMeansNoRecord) {
  auto loaded = load_record(data(), "cc");
  ASSERT_EQ(outcome(loaded), "ok");
  EXPECT_FALSE(loaded->has_value());
}

TEST_F(ChangeRecord, UnreadableOrMalformedRecordFile) {
  write_file(record_path(data(), "cc"), "");
  write_file(record_path(data(), "cx"), "{}");
  write_file(record_path(data(), "oc"), "{\"tool\":\"oc\"");
  fs::create_directories(record_path(data(), "km"));
  EXPECT_EQ(outcome(load_record(data(), "cc")), "record");
  EXPECT_EQ(outcome(load_record(data(), "cx")), "record");
  EXPECT_EQ(outcome(load_record(data(), "oc")), "record");
  EXPECT_EQ(outcome(load_record(data(), "km")), error_text(FileErrorKind::io, record_path(data(), "km")));
}

// A record file names its tool twice: by its name and inside. A copied or hand-edited
// file where the two differ would make a restore of one tool delete another's record.
TEST_F(ChangeRecord, ToolInsideTheFileMustBeTheOneItsNameSays) {
  write_file(record_path(data(), "cc"), R"({"tool":"zz","model":"","files":[]})");
  write_file(record_path(data(), "cx"), R"({"tool":"cc","model":"","files":[]})");
  write_file(record_path(data(), "oc"), R"({"tool":"oc","model":"","files":[]})");
  EXPECT_EQ(outcome(load_record(data(), "cc")), "record");
  EXPECT_EQ(outcome(load_record(data(), "cx")), "record");
  auto loaded = load_record(data(), "oc");
  ASSERT_EQ(outcome(loaded), "ok");
  EXPECT_EQ((*loaded)->tool, "oc");
}

TEST_F(ChangeRecord, DataFolderIsPrivateRecordsFolderKeepsTheDefaultMode) {
  const mode_t mask = ::umask(022);
  auto r = write_change_record(data(), sample_record());
  ::umask(mask);
  ASSERT_EQ(outcome(r), "ok");
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ(mode_of(data() / "records"), 0755u);
  EXPECT_EQ(mode_of(record_path(data(), "cd")), 0600u);
}

TEST_F(ChangeRecord, DataFolderIsMadePrivateAgainAtEveryWrite) {
  fs::create_directories(data());
  ASSERT_EQ(::chmod(data().c_str(), 0755), 0);
  ASSERT_EQ(outcome(write_change_record(data(), sample_record())), "ok");
  EXPECT_EQ(mode_of(data()), 0700u);

  ASSERT_EQ(::chmod(data().c_str(), 0777), 0);
  Record changed = sample_record();
  changed.model = "claude-sonnet-4-5";
  ASSERT_EQ(outcome(write_change_record(data(), changed)), "ok");
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ((*load_record(data(), "cd"))->model, "claude-sonnet-4-5");
}

TEST_F(ChangeRecord, PathThatIsNotUtf8IsRefusedAndNothingIsWritten) {
  Record r = sample_record();
  r.files[1].path = "/home/u/\xff/.env";
  EXPECT_EQ(outcome(write_change_record(data(), r)), "record");
  EXPECT_FALSE(fs::exists(data() / "records"));
}

TEST_F(ChangeRecord, RecordFileThatIsAFolderFailsWithIoNamingIt) {
  fs::create_directories(record_path(data(), "cd"));
  EXPECT_EQ(outcome(write_change_record(data(), sample_record())),
            error_text(FileErrorKind::io, record_path(data(), "cd")));
}

TEST_F(ChangeRecord, DataFolderThatCannotBeMadeFailsNamingTheRecordFile) {
  write_file(tmp.path() / "blocker", "a file where the data folder should be");
  const fs::path dir = tmp.path() / "blocker";
  EXPECT_EQ(outcome(write_change_record(dir, sample_record())), error_text(FileErrorKind::io, record_path(dir, "cd")));
}

TEST_F(ChangeRecord, DataFolderWithANulByteNeverReachesAShorterPath) {
  const fs::path dir = (tmp.path() / "data").string() + std::string("\0x", 2);
  EXPECT_EQ(outcome(write_change_record(dir, sample_record())).substr(0, 3), "io ");
  EXPECT_FALSE(fs::exists(tmp.path() / "data"));
}

TEST_F(ChangeRecord, RemovedKeyAndAbsentBeforeAreWrittenAsNull) {
  Record r{"gm", "gemini-2.5-pro", {FileRecord{"/s.json", ConfigFormat::json, false, std::nullopt, "h",
                                              {Field{{"security", "auth"}, nullptr, std::nullopt, {}}}}}};
  ASSERT_EQ(outcome(write_change_record(data(), r)), "ok");
  const std::string text = read_file(record_path(data(), "gm"));
  EXPECT_NE(text.find("          \"before\": null,\n          \"ours\": null,\n          \"created_parents\": []\n"),
            std::string::npos)
      << text;
}

// As nobody: root could change the mode of a folder it does not own.
TEST_F(ChangeRecord, DataFolderModeThatCannotBeSetFailsWithPermission) {
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  fs::create_directories(data());
  ASSERT_EQ(::chmod(data().c_str(), 0777), 0);  // root's, open to all: nobody may write, not chmod
  const fs::path dir = data();
  EXPECT_EQ(test::run_unprivileged([&] { return outcome(write_change_record(dir, sample_record())); }),
            error_text(FileErrorKind::permission, record_path(dir, "cd")));
  EXPECT_FALSE(fs::exists(record_path(dir, "cd")));
}

TEST_F(ChangeRecord, UnreadableRecordFileFailsWithPermission) {
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
  write_file(record_path(data(), "cc"), R"({"tool":"cc","model":"","files":[]})");
  ASSERT_EQ(::chmod(record_path(data(), "cc").c_str(), 0600), 0);  // root's
  const fs::path dir = data();
  EXPECT_EQ(test::run_unprivileged([&] { return outcome(load_record(dir, "cc")); }),
            error_text(FileErrorKind::permission, record_path(dir, "cc")));
}

}  // namespace
}  // namespace vc
