// The tool commands in the real window: two connects and a restore_all issued at once
// from the page are served one after the other.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "core/keys/key_store.hpp"
#include "e2e/driver.hpp"
#include "e2e/test_keyring.hpp"
#include "support/fake_service.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::FakeRequest;
using test::FakeResponse;

const std::string kKey = "vc-e2eToolsKey0123456789abcdefghijklmnopq";

std::optional<std::string> read_if_there(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::nullopt;
  return test::read_file(p);
}

TEST(ToolCommandsInTheWindow, ConcurrentCallsAreServedOneAfterTheOther) {
  ASSERT_TRUE(secret_write(kTestKeyringItem, kKey));
  test::FakeService service;
  service.route("GET", "/v1/models", [](const FakeRequest&) {
    return FakeResponse::json(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-6.1-sol"}]})");
  });
  test::TempDir home;
  const fs::path cc = home / ".claude/settings.json";
  const fs::path cx = home / ".codex/config.toml";
  const std::string cc_original = "{\n  // mine\n  \"theme\": \"dark\"\n}\n";
  const std::string cx_original = "# mine\nmodel = \"o9\"\n";
  test::write_file(cc, cc_original);
  test::write_file(cx, cx_original);

  AppUnderTest app(app_environment(home.path(), service.origin(), unique_instance_id()));
  app.wait_for_page();
  ASSERT_TRUE(app.call("models").ok);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const Json replies = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const call = (n, a) => window.__VC_IPC__.invoke(n, a).then((v) => JSON.stringify(v), (e) => 'rejected ' + JSON.stringify(e));"
        "Promise.all([call('connect', {tool: 'cc', model: 'claude-sonnet-5-5'}),"
        "             call('restore_all', {}),"
        "             call('connect', {tool: 'cx', model: 'gpt-6.1-sol'})]).then(done);");
    ASSERT_EQ(replies[0], "null") << replies.dump();
    ASSERT_EQ(replies[2], "null") << replies.dump();
    EXPECT_TRUE(replies[1] == R"({"kept":[],"failed":[]})") << replies.dump();

    // Every tool ends either restored (no record, the user's bytes) or connected.
    const fs::path data = home / "Library/Application Support/Vellumcrest Desktop";
    for (const auto& [file, original, tool] :
         {std::tuple{cc, cc_original, "cc"}, std::tuple{cx, cx_original, "cx"}}) {
      const bool recorded = fs::exists(data / "records" / (std::string(tool) + ".json"));
      EXPECT_EQ(read_if_there(file) == original, !recorded) << tool;
    }

    // No line of one operation falls between the first and last line of another.
    const std::string log = test::read_file(data / "logs/desktop.log");
    std::vector<std::string> ops;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      for (const char* op : {"operation=connect tool=cc", "operation=connect tool=cx", "operation=restore ",
                             " connect tool=cc", " connect tool=cx", " restore tool=", " restore_all "})
        if (line.find(op) != std::string::npos) ops.push_back(op);
    }
    // A connect's config_file line is followed by its own outcome at once.
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
      const std::string& op = ops[i];
      if (op == "operation=connect tool=cc" || op == "operation=connect tool=cx") {
        EXPECT_EQ(ops[i + 1], " connect tool=" + op.substr(op.size() - 2)) << log;
      }
    }
    ASSERT_TRUE(app.call("restore_all").ok);
    EXPECT_EQ(read_if_there(cc), cc_original);
    EXPECT_EQ(read_if_there(cx), cx_original);
  }
  (void)secret_delete(kTestKeyringItem);
}

}  // namespace
}  // namespace vc::e2e
