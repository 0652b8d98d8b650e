// upload_logs against the loopback service: the gate, the environment line, the tails
// of the two log files, the installation id, the body and the reply table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/api/client_metadata.hpp"
#include "core/api/log_upload.hpp"
#include "core/api/log_tail.hpp"
#include "core/api/upload_environment.hpp"
#include "platform/base/utf8.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "upload_fixture.hpp"

namespace vc {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::kEnvironmentFields;
using test::read_file;
using test::write_file;

class UploadLogs : public test::UploadFixture {};

TEST_F(UploadLogs, RepliesTheCodeAndSendsTheBodyInOrder) {
  write_file(log_dir() / "desktop.log", "2027-01-05T10:00:00.000Z INFO startup version=1.1.0\n");
  auto reply = upload();
  ASSERT_TRUE(reply) << reply.error().dump();
  EXPECT_EQ(*reply, Json("SUPPORT-42"));

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  const FakeRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/api/desktop/logs");
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("authorization"), "Bearer " + test::kTestKey);
  const Json body = Json::parse(r.body);
  std::string keys;
  for (const auto& [k, v] : body.items()) keys += k + ",";
  EXPECT_EQ(keys, "installId,appVersion,os,arch,brand,log,");
  EXPECT_EQ(body["installId"], test::kInstallId);
  EXPECT_EQ(body["appVersion"], "1.1.0");
  EXPECT_EQ(body["os"], "macos");
  EXPECT_EQ(body["arch"], "x86_64");
  EXPECT_EQ(body["brand"], "vellumcrest");
  // The old line, then this upload's environment line, which stays in the log.
  const std::string sent = body["log"];
  EXPECT_TRUE(sent.starts_with("2027-01-05T10:00:00.000Z INFO startup version=1.1.0\n")) << sent;
  EXPECT_TRUE(sent.ends_with(kEnvironmentFields)) << sent;
  EXPECT_EQ(sent, log());
}

TEST_F(UploadLogs, EnvironmentFieldsFollowTheCatalogueOrder) {
  const LogFields fields = upload_environment_fields([](std::string_view tool) { return "s-" + std::string(tool); });
  std::string text;
  for (const auto& [k, v] : fields) text += k + "=" + v + " ";
  EXPECT_EQ(text, "version=1.1.0 cc=s-cc cx=s-cx oc=s-oc cd=s-cd km=s-km gm=s-gm wb=s-wb ch=s-ch ag=s-ag ds=s-ds ");
  EXPECT_EQ(upload_tool_state("drift", true, true), "drift");
  EXPECT_EQ(upload_tool_state(std::nullopt, true, true), "connected");
  EXPECT_EQ(upload_tool_state(std::nullopt, false, true), "installed");
  EXPECT_EQ(upload_tool_state(std::nullopt, false, false), "missing");
}

TEST_F(UploadLogs, GateHoldsEveryAttemptBackFor120Seconds) {
  ASSERT_TRUE(upload());
  now += 119;
  auto early = upload();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), Json("tooMany"));
  EXPECT_EQ(uploads(), 1u);
  // The refused attempt wrote no environment line.
  std::size_t lines = 0;
  const std::string text = log();
  for (auto at = text.find("upload_environment"); at != std::string::npos; at = text.find("upload_environment", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
  now += 1;  // 120 seconds after the first attempt
  EXPECT_TRUE(upload());
  EXPECT_EQ(uploads(), 2u);
}

TEST_F(UploadLogs, FailedAttemptStillHoldsTheNextOneBack) {
  answer(test::hang());
  auto settings_ = settings();
  settings_.timeout = std::chrono::milliseconds(300);
  auto first = run_upload_logs(app.app, settings_);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), Json("net"));
  now += 30;
  answer_with_code("X");
  auto second = upload();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), Json("tooMany"));
  EXPECT_EQ(uploads(), 1u);
  EXPECT_NE(log().find(kEnvironmentFields), std::string::npos);  // the line stays
}

TEST_F(UploadLogs, StoredTimeLaterThanNowKeepsTheGateShut) {
  ASSERT_TRUE(upload());
  now -= 1000;
  auto reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("tooMany"));
}

TEST_F(UploadLogs, WithoutAKeyTheUploadGoesUnauthorised) {
  app.app.key_cache->key.reset();  // and the keyring cannot be reached in this program
  ASSERT_TRUE(upload());
  EXPECT_FALSE(service.requests().at(0).header("authorization"));
}

// desktop.log.1 of 2,000,000 bytes and desktop.log of 100,000 bytes after the append:
// the last 948,576 bytes of the first, then all of the second.
TEST_F(UploadLogs, TailsOfBothFilesMakeExactlyOneMebibyte) {
  const std::string line = format_log_line(*app.app.logger, "INFO", "upload_environment",
                                           upload_environment_fields(settings().tool_state));
  std::string previous(2000000, 'p');
  for (std::size_t i = 0; i < previous.size(); i += 1000) previous.replace(i, 7, std::to_string(1000000 + i / 1000));
  const std::string current = std::string(100000 - line.size(), 'c');
  write_file(log_dir() / "desktop.log.1", previous);
  write_file(log_dir() / "desktop.log", current);

  ASSERT_TRUE(upload());
  const std::string sent = sent_log();
  EXPECT_EQ(sent.size(), 1048576u);
  EXPECT_EQ(sent.substr(0, 948576), previous.substr(2000000 - 948576));
  EXPECT_EQ(sent.substr(948576, current.size()), current);
  EXPECT_TRUE(sent.ends_with(kEnvironmentFields));
}

// Only the bytes that are sent are read: the current file's end, then what is left of
// the mebibyte from the previous one's end.
TEST(ReadLogTails, ReadsOnlyTheLastMebibyteOfTheTwo) {
  const test::TempDir dir;
  struct Case {
    std::size_t previous, current, from_previous;
  };
  const Case cases[] = {
      {1500000, 1500000, 0},
      {1500000, 1048576, 0},
      {1500000, 48576, 1000000},
      {10, 20, 10},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string previous(c.previous, 'p');
    const std::string current(c.current, 'c');
    write_file(dir.path() / "desktop.log.1", previous);
    write_file(dir.path() / "desktop.log", current);
    const auto bytes = read_log_tails(dir.path());
    ASSERT_TRUE(bytes) << c.previous << " " << c.current;
    const std::size_t from_current = std::min<std::size_t>(c.current, UPLOAD_TAIL_BYTES);
    EXPECT_EQ(*bytes, std::string(c.from_previous, 'p') + std::string(from_current, 'c'))
        << c.previous << " " << c.current << " gave " << bytes->size();
  }
}

TEST_F(UploadLogs, WithoutThePreviousFileTheTextIsTheCurrentOneAlone) {
  write_file(log_dir() / "desktop.log", "only line\n");
  ASSERT_TRUE(upload());
  EXPECT_EQ(sent_log(), log());
  EXPECT_TRUE(sent_log().starts_with("only line\n"));
}

TEST_F(UploadLogs, CutInsideACharacterGivesReplacementsNeverABrokenSequence) {
  // 1,200,000 bytes of three-byte characters: the tail read from size - 1 MiB starts on
  // the last byte of one.
  std::string previous;
  while (previous.size() < 1200000) previous += "\u20AC";
  write_file(log_dir() / "desktop.log.1", previous);
  std::filesystem::remove(log_dir() / "desktop.log");

  ASSERT_TRUE(upload());
  const std::string sent = sent_log();
  EXPECT_TRUE(valid_utf8(sent));
  EXPECT_LE(sent.size(), 1048576u);
  EXPECT_TRUE(sent.starts_with("\uFFFD") || sent.starts_with("\u20AC")) << sent.substr(0, 8);
  EXPECT_TRUE(sent.ends_with(kEnvironmentFields));
}

TEST(UploadLogText, FrontCutRepairsAndKeepsTheLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string front;  // what the text begins with
    std::size_t size;
  };
  const std::string euros = [] {
    std::string s;
    while (s.size() < 1048576) s += "\u20AC";
    return s;  // 1,048,578 bytes
  }();
  const Case cases[] = {
      // Short text: kept whole, an invalid byte repaired.
      {"short_with_invalid_byte", "a\xFF" "b", "a\uFFFD" "b", 5},
      // The first 1 MiB cut leaves the last byte of a character in front: its replacement
      // takes three bytes, so the second cut drops it and starts at the next character.
      {"cut_inside_a_character", euros, "\u20AC", 1048576 - 1},
      // A continuation byte in front whose replacement still fits: it stays.
      {"replacement_fits", "\xAC" + std::string(1048573, 'x'), "\uFFFD", 1048576},
      // One byte more and the replacement is cut away whole, never in part.
      {"replacement_cut_whole", "\xAC" + std::string(1048575, 'x'), "x", 1048575},
  };
  for (const auto& c : cases) {
    const std::string text = upload_log_text(c.bytes);
    EXPECT_TRUE(valid_utf8(text)) << c.name;
    EXPECT_TRUE(text.starts_with(c.front)) << c.name;
    EXPECT_EQ(text.size(), c.size) << c.name;
  }
}

// The body is written without a JSON value in between: it must be the very text that
// value's compact dump gives.
TEST(UploadBody, IsTheCompactJsonOfTheClientAndTheLog) {
  const Uuid id{{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x4d, 0xef, 0x81, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  static constexpr char kControls[] = "quote \" backslash \\ tab \t cr \r\n nul \0 bell \x07 del \x7f";
  const std::string texts[] = {
      "",
      std::string(kControls, sizeof kControls - 1),
      "2027-01-05T10:00:00.000Z INFO startup version=1.1.0\n",
      "\u20AC \uFFFD \U0001F600 \u2028",
      std::string(70000, 'x') + "\n" + std::string(70000, '"'),
  };
  for (const auto& text : texts) {
    Json expected = client_metadata_json(id);
    expected["log"] = text;
    EXPECT_EQ(upload_body(id, text), expected.dump()) << text.substr(0, 60);
  }
}

TEST_F(UploadLogs, ReplyTable) {
  struct Row {
    const char* name;
    FakeResponse response;
    Json outcome;  // a string: the code replied; an object {"reject": text}
  };
  auto raw = [](std::string bytes) {
    FakeResponse r;
    r.raw = std::move(bytes);
    return r;
  };
  const Row rows[] = {
      {"429", FakeResponse::json(R"({"success":true,"data":{"code":"A"}})", 429), {{"reject", "tooMany"}}},
      {"413", FakeResponse::json("{}", 413), {{"reject", "tooLarge"}}},
      {"500", FakeResponse::json("{}", 500), {{"reject", "server"}}},
      {"201_valid_body", FakeResponse::json(R"({"success":true,"data":{"code":"A"}})", 201), {{"reject", "server"}}},
      {"302", test::redirect("https://elsewhere.test/"), {{"reject", "server"}}},
      {"200_not_json", FakeResponse::text("<html>ok</html>"), {{"reject", "server"}}},
      {"200_success_missing", FakeResponse::json(R"({"data":{"code":"A"}})"), {{"reject", "server"}}},
      {"200_success_false", FakeResponse::json(R"({"success":false,"data":{"code":"A"}})"), {{"reject", "server"}}},
      {"200_success_text", FakeResponse::json(R"({"success":"true","data":{"code":"A"}})"), {{"reject", "server"}}},
      {"200_code_missing", FakeResponse::json(R"({"success":true,"data":{}})"), {{"reject", "server"}}},
      {"200_data_missing", FakeResponse::json(R"({"success":true,"code":"A"})"), {{"reject", "server"}}},
      {"200_code_number", FakeResponse::json(R"({"success":true,"data":{"code":42}})"), {{"reject", "server"}}},
      {"200_code_empty", FakeResponse::json(R"({"success":true,"data":{"code":""}})"), {{"reject", "server"}}},
      {"200_code_three_spaces", FakeResponse::json(R"({"success":true,"data":{"code":"   "}})"), {{"reject", "server"}}},
      {"200_code_white_space", FakeResponse::json(R"({"success":true,"data":{"code":"\u00a0\t"}})"),
       {{"reject", "server"}}},
      {"200_code_leading_space", FakeResponse::json(R"({"success":true,"data":{"code":" AB-12"}})"), " AB-12"},
      {"200_code_unicode", FakeResponse::json(R"({"success":true,"data":{"code":"Ж-7"}})"), "Ж-7"},
      {"200_body_cut_short", raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n"
                                 "Connection: close\r\n\r\n{\"success\":true"),
       {{"reject", "net"}}},
      {"200_reply_of_8_mib", FakeResponse::json(R"({"success":true,"data":{"code":")" + std::string(8u << 20, 'a') +
                                                R"("}})"),
       {{"reject", "server"}}},
      {"no_reply_in_time", test::hang(), {{"reject", "net"}}},
  };
  for (const Row& row : rows) {
    answer(row.response);
    now += 120;
    auto s = settings();
    s.timeout = std::chrono::milliseconds(row.response.hang ? 300 : 5000);
    auto reply = run_upload_logs(app.app, s);
    if (row.outcome.is_string()) {
      ASSERT_TRUE(reply) << row.name << " " << reply.error().dump();
      EXPECT_EQ(*reply, row.outcome) << row.name;
    } else {
      ASSERT_FALSE(reply) << row.name << " " << reply->dump();
      EXPECT_EQ(reply.error(), row.outcome["reject"]) << row.name;
    }
  }
  // Nothing about an outcome is logged and no error report is sent.
  for (const auto& r : service.requests()) EXPECT_EQ(r.target, "/api/desktop/logs");
  EXPECT_EQ(log().find("upload_logs"), std::string::npos);
}

// A reply far past the cap (256 times it) is dropped while it arrives, never held whole;
// the body is built once, when the request comes. (100 MiB took longer to build than the
// upload waits, under ThreadSanitizer on a busy machine.)
TEST_F(UploadLogs, ReplyFarPastTheCapIsServer) {
  service.route("POST", "/api/desktop/logs", [](const FakeRequest&) {
    const std::string head = R"({"success":true,"data":{"code":")", tail = R"("}})";
    const std::size_t code_bytes = 256 * UPLOAD_REPLY_MAX_BYTES;
    FakeResponse r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(head.size() + code_bytes + tail.size()) + "\r\nConnection: close\r\n\r\n";
    r.raw->reserve(r.raw->size() + head.size() + code_bytes + tail.size());
    r.raw->append(head).append(code_bytes, 'a').append(tail);
    return r;
  });
  auto reply = upload();
  ASSERT_FALSE(reply) << reply->dump();
  EXPECT_EQ(reply.error(), Json("server"));
}

TEST_F(UploadLogs, ServiceThatCannotBeReachedIsNet) {
  app.app.api.origin = "http://127.0.0.1:9";
  auto reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("net"));
}

TEST_F(UploadLogs, LogFileThatIsAFolderIsServer) {
  std::filesystem::create_directories(log_dir() / "desktop.log.1");
  auto reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("server"));
  EXPECT_EQ(uploads(), 0u);
  // The current log is read the same way: a folder there is server too.
  std::filesystem::remove(log_dir() / "desktop.log.1");
  std::filesystem::remove(log_dir() / "desktop.log");
  std::filesystem::create_directories(log_dir() / "desktop.log");
  now += 120;
  reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("server"));
}

TEST_F(UploadLogs, LogFileThatIsAFifoIsServerWithoutWaiting) {
  std::filesystem::create_directories(log_dir());
  ASSERT_EQ(::mkfifo((log_dir() / "desktop.log.1").c_str(), 0600), 0);
  auto reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("server"));
}

TEST_F(UploadLogs, UnreadableLogFileIsServer) {
  write_file(log_dir() / "desktop.log.1", "secret-free but unreadable\n");
  ::chmod((log_dir() / "desktop.log.1").c_str(), 0000);
  test::give_to_nobody(app.dir.path());
  const std::string result = test::run_unprivileged([&] {
    auto reply = upload();
    return reply ? reply->dump() : reply.error().dump();
  });
  EXPECT_EQ(result, "\"server\"");
  EXPECT_EQ(uploads(), 0u);
}

// Neither file exists and the log folder takes no new file: the upload goes with an
// empty log.
TEST_F(UploadLogs, NothingToReadAndNothingWritableSendsAnEmptyLog) {
  std::filesystem::create_directories(log_dir());
  test::give_to_nobody(app.dir.path());
  ::chmod(log_dir().c_str(), 0555);
  const std::string result = test::run_unprivileged([&] {
    auto reply = upload();
    return reply ? reply->dump() : reply.error().dump();
  });
  EXPECT_EQ(result, "\"SUPPORT-42\"");
  EXPECT_EQ(sent_log(), "");
}

TEST_F(UploadLogs, InstallationIdThatCannotBeReadIsServer) {
  std::filesystem::remove(app.app.data_dir / "install-id");
  std::filesystem::create_directories(app.app.data_dir / "install-id");
  auto reply = upload();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), Json("server"));
  EXPECT_EQ(uploads(), 0u);
}

TEST_F(UploadLogs, MissingInstallationIdIsCreatedAndSent) {
  std::filesystem::remove(app.app.data_dir / "install-id");
  ASSERT_TRUE(upload());
  const std::string id = read_file(app.app.data_dir / "install-id");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(Json::parse(service.requests().at(0).body)["installId"], id);
}

// Only the log's own files are sent: a link in the place of either (symbolic, or a
// second name of a file of the user's) or a file of another user is passed over like a
// missing file, and the upload goes on with the other one. The file behind a link is
// neither sent nor changed.
TEST_F(UploadLogs, ALinkOrAForeignFileInALogFilesPlaceIsPassedOver) {
  namespace fs = std::filesystem;
  const fs::path home = app.dir.path();
  const fs::path key = home / ".ssh/id_rsa";
  const std::string key_bytes = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAABG5vbmU\n";
  const std::string older = "2027-01-05T09:00:00.000Z INFO startup version=1.1.0\n";
  const std::string newer = "2027-01-05T10:00:00.000Z INFO rules_fetch result=ok\n";
  struct Case {
    const char* name;
    const char* in_place_of;
    std::function<void(const fs::path&)> make;
    std::string sent_before_environment;  // what is sent ahead of the environment line
  };
  const std::vector<Case> cases = {
      {"a symbolic link as the previous file", "desktop.log.1",
       [&](const fs::path& at) { fs::create_symlink(key, at); }, newer},
      {"a relative symbolic link as the previous file", "desktop.log.1",
       [&](const fs::path& at) { fs::create_symlink("../../.ssh/id_rsa", at); }, newer},
      {"a second name of the key as the previous file", "desktop.log.1",
       [&](const fs::path& at) { fs::create_hard_link(key, at); }, newer},
      {"a symbolic link to a folder as the previous file", "desktop.log.1",
       [&](const fs::path& at) { fs::create_directory_symlink(home / ".ssh", at); }, newer},
      {"a symbolic link as the current file", "desktop.log",
       [&](const fs::path& at) { fs::create_symlink(key, at); }, older},
      {"a second name of the key as the current file", "desktop.log",
       [&](const fs::path& at) { fs::create_hard_link(key, at); }, older},
  };
  for (const auto& c : cases) {
    fs::remove_all(log_dir());
    fs::remove_all(home / ".ssh");
    write_file(key, key_bytes);
    write_file(log_dir() / "desktop.log.1", older);
    write_file(log_dir() / "desktop.log", newer);
    fs::remove(log_dir() / c.in_place_of);
    c.make(log_dir() / c.in_place_of);
    const std::size_t sent_before = uploads();

    now += 120;
    auto reply = upload();
    EXPECT_TRUE(reply) << c.name << ": " << (reply ? "" : reply.error().dump());
    EXPECT_EQ(read_file(key), key_bytes) << c.name;
    if (!reply || uploads() != sent_before + 1) continue;
    const std::string sent = sent_log(sent_before);
    EXPECT_EQ(sent.find("PRIVATE KEY"), std::string::npos) << c.name;
    EXPECT_TRUE(sent.starts_with(c.sent_before_environment)) << c.name << ": " << sent;
    EXPECT_TRUE(sent.ends_with(kEnvironmentFields)) << c.name << ": " << sent;
  }
}

// A log file of another user in the folder is not this user's log: it is passed over.
TEST_F(UploadLogs, AFileOfAnotherUserIsPassedOver) {
  write_file(log_dir() / "desktop.log.1", "not ours: another user's text\n");
  write_file(log_dir() / "desktop.log", "2027-01-05T10:00:00.000Z INFO startup version=1.1.0\n");
  test::give_to_nobody(log_dir() / "desktop.log.1");
  struct stat st {};
  ASSERT_EQ(::stat((log_dir() / "desktop.log.1").c_str(), &st), 0);
  if (st.st_uid == ::geteuid()) GTEST_SKIP() << "only root can give a file to another user";
  auto reply = upload();
  ASSERT_TRUE(reply) << reply.error().dump();
  const std::string sent = sent_log();
  EXPECT_TRUE(sent.starts_with("2027-01-05T10:00:00.000Z INFO startup version=1.1.0\n")) << sent;
  EXPECT_EQ(sent.find("not ours"), std::string::npos);
}

}  // namespace
}  // namespace vc
