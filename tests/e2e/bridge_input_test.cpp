// Hostile text on the command bridge, sent from the real page: the process refuses it
// and lives on; half of a surrogate pair no longer spoils a call.
#include <gtest/gtest.h>

#include "e2e/driver.hpp"
#include "support/fake_service.hpp"
#include "support/file_checks.hpp"

namespace vc::e2e {
namespace {

using test::FakeResponse;
using test::FakeService;
using test::TempDir;

class BridgeInput : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() {
    return app_environment(home_.path(), service_.origin(), unique_instance_id());
  }
  std::string log() const {
    return test::read_file(home_.path() / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log");
  }

  // Posts the text the page script builds (`text`) straight to the bridge, as a crafted
  // page would, and answers the reply text the shell gave.
  static std::string post(AppUnderTest& app, const std::string& build_text) {
    return app
        .execute_async("const done = arguments[arguments.length - 1];"
                       "const text = " +
                       build_text +
                       ";"
                       "window.webkit.messageHandlers.ipc.postMessage(text)"
                       "  .then((r) => done(String(r)), (e) => done('failed: ' + String(e)));")
        .get<std::string>();
  }

  TempDir home_;
  FakeService service_{[](const test::FakeRequest&) { return FakeResponse::json("{}"); }};
};

TEST_F(BridgeInput, DeepNestingIsRefusedAndTheProcessLivesOn) {
  AppUnderTest app(env());
  app.wait_for_page();
  const std::string refused = R"({"err":"malformed call: nested deeper than 128 levels"})";
  EXPECT_EQ(post(app, R"('{"cmd":"boot","args":{"a":' + '['.repeat(100000) + ']'.repeat(100000) + '}}')"), refused);
  EXPECT_EQ(post(app, R"('['.repeat(100000))"), refused);
  EXPECT_EQ(post(app, R"('{"cmd":"boot","args":' + '{"a":'.repeat(100000) + '1' + '}'.repeat(100000) + '}')"),
            refused);
  // Nesting that fits is no reason to refuse: 2 levels of call and 126 of argument.
  const std::string fits = post(app, R"('{"cmd":"boot","args":{"a":' + '['.repeat(126) + ']'.repeat(126) + '}}')");
  EXPECT_TRUE(fits.starts_with(R"({"ok":{"key":)")) << fits;

  CallResult boot = app.call("boot");
  EXPECT_TRUE(boot.ok) << boot.value.dump();
  EXPECT_EQ(boot.value["brand"], "vellumcrest");
}

TEST_F(BridgeInput, HalfASurrogatePairIsLoggedAsReplacementCharacter) {
  AppUnderTest app(env());
  app.wait_for_page();
  // An error message cut inside an emoji, as the page's error logging may send it;
  // JSON.stringify writes the lone halves as \ud83d and \ude00.
  Json r = app.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.__VC_IPC__.invoke('log_ui_error', {message: 'cut \\uD83D', stack: 'at \\uDE00 here'})"
      "  .then((v) => done(JSON.stringify(v)), (e) => done('rejected: ' + JSON.stringify(e)));");
  EXPECT_EQ(r, "null");
  const std::string text = log();
  EXPECT_NE(text.find("ui_error message=\"cut \xEF\xBF\xBD\" stack=\"at \xEF\xBF\xBD here\"\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace vc::e2e
