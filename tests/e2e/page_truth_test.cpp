// The page says only what is true, in the real window driven as a person drives it: a model
// the service withdrew, a key change or key removal a tool's file could not take, a
// required update with nothing to install, a switch that cannot connect, restore data that
// cannot be read, a retry after the user fixed the file, a slow key check cancelled, a
// second upload too soon. Each state is photographed in English, Japanese and German.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/page_road_fixture.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;

const std::string& kKey = kRoadKey;
const std::string& kNewKey = kRoadNewKey;

class PageTruth : public PageRoadFixture {
 protected:
  fs::path opencode() const { return home() / ".config/opencode/opencode.json"; }
  fs::path records() const { return home() / "Library/Application Support/Vellumcrest Desktop/records"; }

  static void photograph(AppUnderTest& app, const std::string& name) {
    for (const auto& p : photograph_in_languages(app, "truth-" + name)) ADD_FAILURE() << name << " in " << p;
  }

  // A dialog opened as a person opens it, until `shown` is there, photographed in Japanese,
  // German and English; the first two are closed with Escape, the English one stays open.
  static void photograph_dialog(AppUnderTest& app, const std::string& name, const std::function<void()>& open,
                                const std::string& shown) {
    for (const std::string lang : {"ja", "de", "en"}) {
      pick_language(app, lang);
      open();
      app.find(shown);
      settle(app);
      save_screenshot(app, "truth-" + name + "-" + lang);
      if (lang == "en") break;
      app.press(kEscape);
      ASSERT_TRUE(wait_until_no_dialog(app)) << name << " in " << lang;
    }
  }

  // The home screen's switch of a tool, the connect dialog with its preset model, Connect.
  static void connect_from_home(AppUnderTest& app, const std::string& tool) {
    app.click(switch_of(tool));
    app.find("dialog[open] select");
    app.click_button("Connect");
    ASSERT_TRUE(app.wait_until("const b = document.querySelector('.detail .banner');"
                               "return !!b && b.textContent.startsWith('Connected. Restart ');"))
        << tool;
  }

  static std::string text_of(AppUnderTest& app, const std::string& selector) {
    const Json t = app.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
                               Json::array({selector}));
    return t.is_string() ? t.get<std::string>() : "";
  }

  static std::string page_text(AppUnderTest& app) { return text_of(app, "body"); }

  // The status line of a tool's row on the home screen.
  static std::string row_status(AppUnderTest& app, const std::string& tool) {
    const Json t = app.execute(
        "const row = [...document.querySelectorAll('.tool-row')].find((r) =>"
        "  r.querySelector('.nm').textContent === arguments[0]);"
        "return row ? row.querySelector('.status-line').textContent : null;",
        Json::array({tool}));
    return t.is_string() ? t.get<std::string>() : "";
  }

  static void scan_again(AppUnderTest& app) {
    app.click_button("Scan again");
    ASSERT_TRUE(wait_for_notice(app, "Scan again ✓"));
  }

  std::string opencode_model() const { return read_jsonc(opencode()).value("model", ""); }
};

TEST_F(PageTruth, AModelTheServiceWithdrewIsMarkedAndNeverSentAgain) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  connect_from_detail(*app, "OpenCode", "claude-opus-4-1");
  ASSERT_EQ(opencode_model(), "vellumcrest/claude-opus-4-1");
  go_home(*app);

  // The service replaces it with its successor.
  ServiceScript withdrawn;
  std::replace(withdrawn.models.begin(), withdrawn.models.end(), std::string("claude-opus-4-1"),
               std::string("claude-opus-4-5"));
  route_service(service_, withdrawn);
  scan_again(*app);
  ASSERT_TRUE(wait_for([&] { return row_status(*app, "OpenCode") == "claude-opus-4-1 · New models available"; }))
      << row_status(*app, "OpenCode");

  // The drop-down does not show it as if it could be chosen.
  app->click(name_of("OpenCode"));
  app->find(".detail .banner");
  EXPECT_EQ(text_of(*app, ".detail select option"), "claude-opus-4-1 (no longer offered)");
  photograph(*app, "withdrawn-model");

  // "Update models" never sends the withdrawn model: the connect dialog says why and offers
  // one the service has, and connecting with it updates the models.
  photograph_dialog(
      *app, "withdrawn-model-dialog", [&] { app->click(".detail .banner .btn-tonal"); }, "dialog[open] select");
  EXPECT_NE(text_of(*app, "dialog[open]").find("claude-opus-4-1 is no longer offered. Choose another model."),
            std::string::npos);
  const std::string chosen = app->execute("return document.querySelector('dialog[open] select').value;");
  EXPECT_FALSE(chosen.empty());
  EXPECT_NE(chosen, "claude-opus-4-1");
  app->click_button("Connect");
  ASSERT_TRUE(app->wait_until("const b = document.querySelector('.detail .banner');"
                              "return !!b && b.textContent === 'Models updated. Restart OpenCode';"))
      << text_of(*app, ".detail .banner");
  EXPECT_EQ(opencode_model(), "vellumcrest/" + chosen);
  EXPECT_EQ(page_text(*app).find("disk space"), std::string::npos);
}

TEST_F(PageTruth, AKeyChangeAToolCouldNotWriteLeavesItOnTheOldKeyAndSaysSo) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  connect_from_home(*app, "Claude Code");
  go_home(*app);
  connect_from_home(*app, "OpenCode");
  go_home(*app);

  // OpenCode's file may not be written; the key changes.
  fs::permissions(opencode(), fs::perms(0444));
  change_key_in_settings(*app, kNewKey);
  ASSERT_TRUE(wait_until_no_dialog(*app));
  EXPECT_EQ(stored_key(), kNewKey);
  EXPECT_EQ(read_jsonc(home() / ".claude/settings.json")["env"]["ANTHROPIC_AUTH_TOKEN"], kNewKey);

  // The application and Claude Code took the key; OpenCode did not, for its cause, in its file.
  const std::string said =
      "No permission to write. This tool still uses the old key. The others are updated. "
      "~/.config/opencode/opencode.json";
  ASSERT_TRUE(app->wait_until("const b = document.querySelector('.settings .banner .banner-body');"
                              "return !!b && b.textContent === " + Json(said).dump() + ";"))
      << text_of(*app, ".settings .banner");
  go_home(*app);
  EXPECT_EQ(text_of(*app, ".page .banner .banner-body"), said);
  EXPECT_EQ(page_text(*app).find("Nothing changed"), std::string::npos);

  // Its row says it still uses the old key: no new models to update.
  ASSERT_TRUE(wait_for([&] { return row_status(*app, "OpenCode") == "Still uses the old key"; }))
      << row_status(*app, "OpenCode");
  EXPECT_EQ(page_text(*app).find("New models available"), std::string::npos);
  photograph(*app, "old-key-home");

  // Dismissed, the tool's detail screen still says so, and its Retry applies the key once
  // the file can be written.
  app->click_button("Got it");
  app->click(name_of("OpenCode"));
  app->find(".detail .banner");
  EXPECT_EQ(text_of(*app, ".detail .banner strong"), "Still uses the old key");
  EXPECT_EQ(text_of(*app, ".detail .banner .banner-body"),
            "~/.config/opencode/opencode.json still holds the old key. Retry to switch OpenCode to the new key.");
  EXPECT_EQ(app->execute("return [...document.querySelectorAll('.detail button')].some((b) =>"
                         "  b.textContent === 'Update models');"),
            Json(false));
  photograph(*app, "old-key-detail");
  fs::permissions(opencode(), fs::perms(0644));
  app->click_button("Retry");
  ASSERT_TRUE(app->wait_until("return !document.querySelector('.detail .banner');")) << text_of(*app, ".detail .banner");
  EXPECT_EQ(read_jsonc(opencode())["provider"]["vellumcrest"]["options"]["apiKey"], kNewKey);
  EXPECT_EQ(text_of(*app, ".detail-title .status-line"), "Connected");
}

TEST_F(PageTruth, AKeyRemovalThatCouldNotRestoreAToolSaysTheKeyWasKept) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  connect_from_home(*app, "OpenCode");
  fs::permissions(opencode(), fs::perms(0444));
  app->click_button("Settings");
  app->find(".settings");

  // In each language, as often as the user tries: the key stays, and the dialog says so.
  const auto remove_key = [&] {
    app->click(".settings > .center-actions button");
    app->click("dialog[open] footer .btn-filled");
  };
  photograph_dialog(*app, "key-kept", remove_key, "//dialog[@open][.//code]");
  EXPECT_EQ(text_of(*app, "dialog[open] h2"), "OpenCode wasn’t restored and the key was kept");
  EXPECT_NE(text_of(*app, "dialog[open]").find(
                "No permission to write. The key and restore data are kept. Fix it and retry."),
            std::string::npos)
      << text_of(*app, "dialog[open]");
  app->press(kEscape);
  ASSERT_TRUE(wait_until_no_dialog(*app));
  EXPECT_EQ(stored_key(), kKey);
  app->find(".settings");
}

TEST_F(PageTruth, RetryRunsTheFailedModelChangeAgain) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  connect_from_detail(*app, "OpenCode", "claude-sonnet-4-5");
  ASSERT_TRUE(app->wait_until("return document.querySelector('.detail-title .status-line').textContent === 'Connected';"));

  // A model change the file cannot take.
  fs::permissions(opencode(), fs::perms(0444));
  app->click(".detail select option[value='claude-haiku-4-5']");
  ASSERT_TRUE(app->wait_until("const b = document.querySelector('.detail .banner strong');"
                              "return !!b && b.textContent === 'Nothing changed: no permission to write';"));
  photograph(*app, "retry-before");
  EXPECT_EQ(opencode_model(), "vellumcrest/claude-sonnet-4-5");

  // The user fixes the file; Retry makes the change.
  fs::permissions(opencode(), fs::perms(0644));
  app->click_button("Retry");
  ASSERT_TRUE(app->wait_until("const b = document.querySelector('.detail .banner');"
                              "return !!b && b.textContent === 'Model changed. Restart OpenCode';"))
      << text_of(*app, ".detail .banner");
  EXPECT_EQ(opencode_model(), "vellumcrest/claude-haiku-4-5");
}

TEST_F(PageTruth, ARequiredUpdateWithNothingToInstallLeadsToTheDownloadPage) {
  // This version is below the minimum and the update feed offers nothing.
  ServiceScript script;
  script.rules = R"({"minVersion":"9.0.0","downloadUrl":"https://127.0.0.1/download"})";
  auto app = launch(script);
  app->find("main.center .banner h1");
  EXPECT_EQ(app->execute("return [...document.querySelectorAll('.center .banner button')].map((b) =>"
                         "  [b.textContent, b.classList.contains('btn-filled')]);"),
            Json::parse(R"([["Go to download", true], ["Restore all", false], ["Upload diagnostic logs", false]])"));
  // No language menu here: the stored language, as a person's earlier pick would leave it.
  for (const std::string lang : {"ja", "de", "en"}) {
    app->execute("localStorage.setItem('lang', arguments[0]); setTimeout(() => location.reload(), 0); return true;",
                 Json::array({lang}));
    ASSERT_TRUE(app->wait_until("return document.documentElement.lang === '" + lang +
                                "' && !!document.querySelector('main.center .banner h1');"))
        << lang;
    settle(*app);
    for (const auto& p : layout_problems(*app)) ADD_FAILURE() << lang << ": " << p;
    save_screenshot(*app, "truth-required-nothing-offered-" + lang);
  }
}

TEST_F(PageTruth, ADisabledSwitchSaysWhyOnTheDetailScreen) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  const struct {
    std::string why;
    test::FakeResponse models;
    std::string title;
  } cases[] = {
      {"no-models", test::FakeResponse::json(R"({"data":[]})"), "No models are available for this key"},
      {"busy", test::FakeResponse::json(R"({"error":{"message":"overloaded"}})", 503), "Service is busy"},
      {"key", test::FakeResponse::json(R"({"error":{"message":"invalid api key"}})", 401), "Key no longer works"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    service_.route("GET", "/v1/models", [answer = c.models](const test::FakeRequest&) { return answer; });
    scan_again(*app);
    app->find("//main[contains(@class,'page')]//section[contains(@class,'banner')][.//strong[normalize-space(.)='" +
              c.title + "']]");
    app->click(name_of("OpenCode"));
    app->find(".detail-title");
    EXPECT_EQ(app->execute("return document.querySelector('.detail-switch [role=switch]').disabled;"), Json(true));
    ASSERT_TRUE(app->wait_until("return [...document.querySelectorAll('.detail .banner strong')].map((s) =>"
                                "  s.textContent).join('|') === " + Json(c.title).dump() + ";"))
        << page_text(*app);
    if (c.why == "busy") photograph(*app, "switch-reason");
    go_home(*app);
  }
}

TEST_F(PageTruth, UnreadableRestoreDataIsListedAsConnectedWithAWayToSupport) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  connect_from_home(*app, "OpenCode");
  go_home(*app);
  test::write_file(records() / "oc.json", "{\"tool\":");
  scan_again(*app);

  ASSERT_TRUE(wait_for([&] { return row_status(*app, "OpenCode") == "Restore data can’t be read"; }));
  const Json connected = app->execute(
      "const s = [...document.querySelectorAll('.page section')].find((x) =>"
      "  x.querySelector('.lab') && x.querySelector('.lab').textContent === 'Connected');"
      "return s ? [...s.querySelectorAll('.nm')].map((n) => n.textContent) : null;");
  EXPECT_EQ(connected, Json::parse(R"(["OpenCode"])"));
  EXPECT_EQ(text_of(*app, ".home-title p"), "1 connected · restart a tool to apply changes");
  photograph(*app, "record-home");

  app->click(name_of("OpenCode"));
  app->find(".detail .banner");
  EXPECT_EQ(text_of(*app, ".detail .banner strong"), "Restore data can’t be read");
  EXPECT_EQ(text_of(*app, ".detail h3.lab"), "Changed files");
  EXPECT_EQ(page_text(*app).find("Files that will change"), std::string::npos);
  photograph(*app, "record-detail");

  // The way to support: the logs, once; a second upload within two minutes says when.
  app->click("//main[contains(@class,'detail')]//section[contains(@class,'banner')]//button[normalize-space(.)="
             "'Upload diagnostic logs']");
  app->click_button("Upload");
  app->find("//dialog[@open]//code[contains(@class,'upload-code')]");
  app->click_button("Got it");
  ASSERT_TRUE(wait_until_no_dialog(*app));
  const auto upload = [&] {
    app->click(".detail .banner .acts button");
    app->click("dialog[open] footer .btn-filled");
  };
  photograph_dialog(*app, "upload-too-soon", upload, "//dialog[@open]//p[@role='alert']");
  const std::string refused = text_of(*app, "dialog[open] p[role=alert]");
  EXPECT_TRUE(refused.starts_with("Too many uploads. You can try again at ")) << refused;
  EXPECT_EQ(refused.find("later"), std::string::npos) << refused;
  EXPECT_EQ(requests_to("/api/desktop/logs"), 1u);
}

TEST_F(PageTruth, CancellingASlowKeyCheckGivesTheFocusBackToTheKeyField) {
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  // The service takes its time to answer the key's check.
  service_.route("GET", "/v1/models", [](const test::FakeRequest&) {
    auto r = test::FakeResponse::json(R"({"data":[]})");
    r.delay = std::chrono::seconds(10);
    return r;
  });
  app->find(".welcome");
  app->type("#key", kKey);
  app->click_button("Continue");
  app->click_button("Cancel");
  ASSERT_TRUE(app->wait_until("return !!document.querySelector('.welcome') &&"
                              " !document.getElementById('key').disabled;"));
  EXPECT_EQ(app->execute("return document.activeElement && document.activeElement.id;"), Json("key"));
}

}  // namespace
}  // namespace vc::e2e
