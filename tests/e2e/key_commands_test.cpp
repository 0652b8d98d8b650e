// save_key, retry_key and remove_key in the real window, against the loopback service
// and the throw-away keyring, with two connected tools whose files live in the test
// home. After every flow the keys are looked for wherever they must never be.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>


#include "e2e/key_sweep.hpp"
#include "e2e/service_requests.hpp"
#include "e2e/test_keyring.hpp"
#include "platform/http/http_client.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kOldKey = "vc-e2eOldKey0123456789abcdefghijk";
const std::string kNewKey = "vc-e2eNewKey9876543210zyxwvutsrqp";
const std::string kOldPaste = "Bearer " + kOldKey + "\n";
const std::string kNewPaste = "\u201C" + kNewKey + "\u201D\u00A0";

class KeyCommands : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(secret_delete(kTestKeyringItem));
    service_.route("GET", "/v1/models", [](const FakeRequest& r) {
      const auto auth = r.header("authorization");
      if (auth != "Bearer " + kOldKey && auth != "Bearer " + kNewKey) return FakeResponse::json("{}", 401);
      return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gemini-3-pro"}]})");
    });
    service_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  }
  void TearDown() override { (void)secret_delete(kTestKeyringItem); }

  fs::path claude_settings() const { return home_ / ".claude/settings.json"; }
  fs::path gemini_env() const { return home_ / ".gemini/.env"; }
  std::string log() const { return test::read_file(data_dir_of(home_.path()) / "logs/desktop.log"); }

  std::optional<std::string> keyring_item() const {
    auto read = secret_read(kTestKeyringItem);
    EXPECT_TRUE(read);
    return read ? *read : std::nullopt;
  }

  // The kind and code of every error report the service received, in arrival order.
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& r : service_.requests())
      if (r.target == "/api/desktop/report") {
        const Json b = Json::parse(r.body);
        out.push_back(b["event"].get<std::string>() + " " + b["kind"].get<std::string>() + " " +
                      b["code"].get<std::string>());
      }
    return out;
  }

  void connect_both(PageCalls& page) {
    ASSERT_TRUE(page.call("models").ok);
    PageReply cc = page.call("connect", {{"tool", "cc"}, {"model", "claude-sonnet-5-5"}});
    ASSERT_TRUE(cc.ok) << cc.text;
    PageReply gm = page.call("connect", {{"tool", "gm"}, {"model", "gemini-3-pro"}});
    ASSERT_TRUE(gm.ok) << gm.text;
  }

  void sweep(const PageCalls& page) {
    expect_secrets_nowhere(home_.path(), service_, page.replies(), {kOldKey, kNewKey, kOldPaste, kNewPaste},
                           {kOldKey, kNewKey});
  }

  test::TempDir home_;
  test::FakeService service_;
};

TEST_F(KeyCommands, SaveRetryAndRemoveAcrossTwoConnectedTools) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);

  // First key: stored, nothing connected yet.
  PageReply first = page.call("save_key", {{"input", kOldPaste}});
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_EQ(first.text, "[]");
  EXPECT_EQ(keyring_item(), kOldKey);
  connect_both(page);
  ASSERT_NE(test::read_file(claude_settings()).find(kOldKey), std::string::npos);
  const std::string gemini_before = test::read_file(gemini_env());
  ASSERT_NE(gemini_before.find(kOldKey), std::string::npos);

  // Gemini CLI's .env cannot be read (a folder stands in its place): the new key is
  // stored and taken by Claude Code; Gemini CLI is answered as a failure.
  fs::remove(gemini_env());
  fs::create_directories(gemini_env());
  PageReply second = page.call("save_key", {{"input", kNewPaste}});
  ASSERT_TRUE(second.ok) << second.text;
  EXPECT_EQ(second.text, R"([{"tool":"gm","problem":{"type":"file","error":{"kind":"io","file":")" +
                             gemini_env().string() + R"("},"file":"~/.gemini/.env"}}])");
  EXPECT_EQ(keyring_item(), kNewKey);  // read from the keyring, not the app's cache
  const std::string claude_now = test::read_file(claude_settings());
  EXPECT_NE(claude_now.find(kNewKey), std::string::npos);
  EXPECT_EQ(claude_now.find(kOldKey), std::string::npos);
  EXPECT_NE(log().find(" INFO key_save result=ok\n"), std::string::npos) << log();

  // The file is back: retry_key takes the stored key to it.
  fs::remove(gemini_env());
  test::write_file(gemini_env(), gemini_before);
  PageReply retried = page.call("retry_key");
  ASSERT_TRUE(retried.ok) << retried.text;
  EXPECT_EQ(retried.text, "[]");
  const std::string gemini_now = test::read_file(gemini_env());
  EXPECT_NE(gemini_now.find(kNewKey), std::string::npos);
  EXPECT_EQ(gemini_now.find(kOldKey), std::string::npos);

  // Removal restores both tools (the files the app created are gone) and the item.
  PageReply removed = page.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.text;
  EXPECT_EQ(removed.text, R"({"kept":[],"failed":[]})");
  EXPECT_FALSE(fs::exists(claude_settings()));
  EXPECT_FALSE(fs::exists(gemini_env()));
  EXPECT_EQ(keyring_item(), std::nullopt);
  EXPECT_EQ(page.call("boot").value()["key"], nullptr);
  EXPECT_NE(log().find(" INFO key_remove result=ok\n"), std::string::npos) << log();
  // The model list went with the key: nothing can be connected until it is fetched again.
  EXPECT_EQ(page.call("connect", {{"tool", "cc"}, {"model", "claude-sonnet-5-5"}}).text, R"({"type":"refused"})");

  // Reports run in the background: the activation and the failed connect.
  ASSERT_TRUE(wait_for_reports_of(service_, "key_check", 1));
  ASSERT_TRUE(wait_for_reports_of(service_, "connect", 1));
  const auto sent = reports();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "activated key_check ok"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "error connect gm:io"), sent.end());
  // The activation report of each save carries the key just stored.
  for (const auto& r : service_.requests()) {
    if (r.target == "/api/desktop/report" && Json::parse(r.body)["event"] == "activated") {
      EXPECT_TRUE(r.header("authorization") == "Bearer " + kOldKey || r.header("authorization") == "Bearer " + kNewKey);
    }
  }
  sweep(page);
}

// Claude Code connected, then its user points ANTHROPIC_BASE_URL at their own proxy (the
// tool shows drift): a new key is not written there, and the reply says so instead of
// telling the user that every tool took it.
TEST_F(KeyCommands, AKeyChangeNamesTheToolItSkipped) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  ASSERT_TRUE(page.call("save_key", {{"input", kOldPaste}}).ok);
  ASSERT_TRUE(page.call("models").ok);
  PageReply connected = page.call("connect", {{"tool", "cc"}, {"model", "claude-sonnet-5-5"}});
  ASSERT_TRUE(connected.ok) << connected.text;
  Json settings = Json::parse(test::read_file(claude_settings()));
  settings["env"]["ANTHROPIC_BASE_URL"] = "https://proxy.mine.example";
  const std::string users = settings.dump(2);
  ASSERT_NE(users.find(kOldKey), std::string::npos);
  test::write_file(claude_settings(), users);
  EXPECT_EQ(page.call("tools").value()[0]["flag"], "drift");

  const std::string skipped = R"([{"tool":"cc","problem":{"type":"file","error":{"kind":"race","file":")" +
                              claude_settings().string() + R"("},"file":"~/.claude/settings.json"}}])";
  PageReply saved = page.call("save_key", {{"input", kNewPaste}});
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(saved.text, skipped);
  EXPECT_EQ(keyring_item(), kNewKey);
  EXPECT_EQ(test::read_file(claude_settings()), users);  // still the old key, and the user's proxy
  PageReply retried = page.call("retry_key");
  ASSERT_TRUE(retried.ok) << retried.text;
  EXPECT_EQ(retried.text, skipped);
  EXPECT_EQ(test::read_file(claude_settings()), users);
  sweep(page);
}

TEST_F(KeyCommands, RemovalKeepsTheKeyWhileAToolFailsToRestore) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  ASSERT_TRUE(secret_write(kTestKeyringItem, kOldKey));
  connect_both(page);
  const std::string settings = test::read_file(claude_settings());
  fs::remove(claude_settings());
  fs::create_directories(claude_settings());

  PageReply removed = page.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.text;
  EXPECT_EQ(removed.text, R"({"kept":[],"failed":[{"tool":"cc","problem":{"type":"file","error":{"kind":"io","file":")" +
                              claude_settings().string() + R"("},"file":"~/.claude/settings.json"}}]})");
  EXPECT_EQ(keyring_item(), kOldKey);
  EXPECT_NE(page.call("boot").value()["key"], nullptr);
  EXPECT_NE(log().find(" ERROR key_remove result=restore_failed\n"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(gemini_env()));  // the other tool was restored all the same
  // The model list stays: Gemini CLI can be connected again at once.
  EXPECT_TRUE(page.call("connect", {{"tool", "gm"}, {"model", "gemini-3-pro"}}).ok);

  // With the file back the removal goes through.
  fs::remove(claude_settings());
  test::write_file(claude_settings(), settings);
  PageReply again = page.call("remove_key");
  EXPECT_EQ(again.text, R"({"kept":[],"failed":[]})");
  EXPECT_EQ(keyring_item(), std::nullopt);
  sweep(page);
}

TEST_F(KeyCommands, RemovalWithoutAStoredKeyRestoresAndSucceeds) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  PageReply removed = page.call("remove_key");
  ASSERT_TRUE(removed.ok) << removed.text;
  EXPECT_EQ(removed.text, R"({"kept":[],"failed":[]})");
  EXPECT_NE(log().find(" INFO key_remove result=ok\n"), std::string::npos) << log();
  EXPECT_EQ(page.call("retry_key").text, R"({"type":"noKey"})");
  sweep(page);
}

// Pasted texts that are no key are refused before anything is stored or sent.
TEST_F(KeyCommands, BadPasteStoresNothing) {
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  for (const char* script : {"({ input: 'vc-' + 'HugePasteBody7'.repeat(75000) })", "({ input: ' \\u00a0\\n\\t' })",
                             "({ input: '\\u0000'.repeat(30) })", "({ input: 'Bearer::' })",
                             "({ input: 'vc-HugePasteBody7' + String.fromCharCode(0xDBFF) + '0123456789' })"}) {
    PageReply reply = page.call_script("save_key", script);
    EXPECT_EQ(reply.text, R"({"type":"api","fail":"bad"})") << script;
  }
  EXPECT_EQ(keyring_item(), std::nullopt);
  EXPECT_NE(log().find(" ERROR key_save result=failed problem=bad\n"), std::string::npos) << log();
  // Nothing went to the model API and no report names the key: the page's own start-up
  // requests are all the service saw.
  EXPECT_TRUE(requests_to(service_, "/v1/models").empty());
  EXPECT_TRUE(reports_of(service_, "key_check").empty());
  expect_secrets_nowhere(home_.path(), service_, page.replies(), {"HugePasteBody7"}, {});
}

// The diagnostics upload carries the log, which names the connected tools but never
// their key; the key only authorises the request.
TEST_F(KeyCommands, UploadSendsTheLogWithoutTheKey) {
  service_.route("POST", "/api/desktop/logs", [](const FakeRequest&) {
    return FakeResponse::json(R"({"success":true,"data":{"code":"VC-7Q2"}})");
  });
  ASSERT_TRUE(secret_write(kTestKeyringItem, kOldKey));
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);
  connect_both(page);
  PageReply reply = page.call("upload_logs");
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, R"("VC-7Q2")");
  PageReply again = page.call("upload_logs");
  EXPECT_EQ(again.text, R"("tooMany")");

  std::size_t uploads = 0;
  for (const auto& r : service_.requests())
    if (r.target == "/api/desktop/logs") {
      ++uploads;
      EXPECT_EQ(r.header("authorization"), "Bearer " + kOldKey);
      const std::string sent = Json::parse(r.body)["log"];
      EXPECT_NE(sent.find(" INFO upload_environment version=1.1.0 cc=connected cx=missing oc=missing cd=missing "
                          "km=missing gm=connected "),
                std::string::npos)
          << sent;
    }
  EXPECT_EQ(uploads, 1u);
  sweep(page);
}

// The key authorises requests to the service's own origin only: a reply that sends the
// app elsewhere is not followed, so another origin never sees the key.
TEST_F(KeyCommands, TheKeyGoesToTheServiceOriginOnly) {
  test::FakeService elsewhere;
  elsewhere.route("GET", "/v1/models", [](const FakeRequest&) { return FakeResponse::json(R"({"data":[]})"); });
  elsewhere.route("POST", "/api/desktop/logs", [](const FakeRequest&) { return FakeResponse::json("{}"); });
  for (const char* path : {"/v1/models", "/api/desktop/logs"}) {
    const std::string to = elsewhere.origin() + path;
    service_.route(std::string(path) == "/v1/models" ? "GET" : "POST", path, [to](const FakeRequest&) {
      FakeResponse r = FakeResponse::text("", 302);
      r.headers.emplace_back("Location", to);
      return r;
    });
  }
  ASSERT_TRUE(secret_write(kTestKeyringItem, kOldKey));
  AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
  app.wait_for_page();
  PageCalls page(app);

  EXPECT_EQ(page.call("check_key", {{"input", kNewPaste}}).text, R"({"type":"api","fail":"busy"})");
  EXPECT_FALSE(page.call("models").ok);
  EXPECT_EQ(page.call("upload_logs").text, R"("server")");
  EXPECT_GE(requests_to(service_, "/v1/models").size(), 2u);  // the page asks for models too
  EXPECT_EQ(requests_to(service_, "/api/desktop/logs").size(), 1u);
  EXPECT_EQ(elsewhere.request_count(), 0u);
  sweep(page);
}

// The sweep itself finds a key body wherever it is left: in a log file, the crash
// marker, a request's query, body or header, a reply, or a bearer token it was not told of.
TEST_F(KeyCommands, TheSweepFindsWhatItLooksFor) {
  // The messages of the failures a sweep adds, which this test keeps to itself.
  auto failures = [&](const std::vector<std::string>& replies, const std::vector<std::string>& secrets,
                      const std::vector<std::string>& bearers) {
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      expect_secrets_nowhere(home_.path(), service_, replies, secrets, bearers);
    }
    std::string all;
    for (int i = 0; i < results.size(); ++i) all += std::string(results.GetTestPartResult(i).message()) + "\n";
    return all;
  };
  const std::string body = kOldKey.substr(3);
  EXPECT_EQ(failures({}, {kOldKey}, {}), "");

  test::write_file(data_dir_of(home_.path()) / "logs/desktop.log.1", "x key=" + body + "\n");
  test::write_file(data_dir_of(home_.path()) / "panic-marker", body);
  HttpRequest request;
  request.method = "POST";
  request.url = service_.origin() + "/api/desktop/report?k=" + body;
  request.headers = {{"X-Trace", kOldKey}, {"Authorization", "Bearer " + kNewKey}};
  request.body = "{}";
  request.timeout = std::chrono::seconds(5);
  auto client = HttpClient::create({.use_proxy = false});
  ASSERT_TRUE(client);
  ASSERT_TRUE((*client)->send(request));

  const std::string found = failures({"{\"k\":\"" + kOldKey + "\"}"}, {kOldKey}, {kOldKey});
  for (const char* place : {"desktop.log.1", "the crash marker", "reply 0", "/api/desktop/report (target)",
                            "(header x-trace)", "an Authorization header"})
    EXPECT_NE(found.find(place), std::string::npos) << place << "\n" << found;
  EXPECT_EQ(found.find(body), std::string::npos);  // the messages never quote the secret
}

// The release executable's item may hold a developer's real key: the test executable
// never reads, replaces or deletes it.
TEST_F(KeyCommands, TheReleaseItemIsNeverTouched) {
  const auto before = secret_read(kReleaseKeyringItem);
  ASSERT_TRUE(before);
  const std::string sentinel = "vc-releaseItemSentinel0123456789";
  if (!*before) {
    ASSERT_TRUE(secret_write(kReleaseKeyringItem, sentinel));
  }
  const std::string expected = before->value_or(sentinel);
  {
    AppUnderTest app(app_environment(home_.path(), service_.origin(), unique_instance_id()));
    app.wait_for_page();
    PageCalls page(app);
    EXPECT_EQ(page.call("boot").value()["key"], nullptr);
    ASSERT_TRUE(secret_write(kTestKeyringItem, kOldKey));
    EXPECT_NE(page.call("boot").value()["key"], nullptr);
    EXPECT_TRUE(page.call("remove_key").ok);
    EXPECT_EQ(keyring_item(), std::nullopt);
  }
  const auto after = secret_read(kReleaseKeyringItem);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, expected);
  if (!*before && after && *after == sentinel) (void)secret_delete(kReleaseKeyringItem);
}

}  // namespace
}  // namespace vc::e2e
