// The user's road in the real window, driven only as a person drives it (clicks, typing,
// Escape), against the real back end, the real keyring and the loopback service, on a
// throw-away home with the tools' own files: key, tools, connect, test, restore with kept
// changes, restore all, key change and removal; the import and guide tools; a file
// problem with the diagnostics upload; and input no person should send. Where something
// fails (a tool that keeps the old key, a debt, an import nothing opens, a tool blocked for
// this version) the page says so, and never that it worked.
#include <gtest/gtest.h>

#include "e2e/page_road_fixture.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;

const std::string& kKey = kRoadKey;
const std::string& kNewKey = kRoadNewKey;

class PageRoad : public PageRoadFixture {};

TEST_F(PageRoad, KeyToolsConnectTestRestoreRestoreAllChangeKeyAndRemove) {
  const fs::path claude = home() / ".claude/settings.json";
  const fs::path codex = home() / ".codex/config.toml";
  const std::string claude_before = test::read_file(claude);
  const std::string codex_before = test::read_file(codex);
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);

  // Welcome → home with the tools found on this machine and the balance.
  paste_key(*app, kKey);
  EXPECT_EQ(stored_key(), kKey);
  ASSERT_TRUE(app->wait_until("return document.querySelector('.balance-value .mono').textContent === '$42.50';"));
  const Json groups = app->execute(
      "return [...document.querySelectorAll('.page section')].map((s) =>"
      "  [s.querySelector('.lab').textContent, [...s.querySelectorAll('.nm, .chip-name')].map((n) => n.textContent)]);");
  EXPECT_EQ(groups, Json::parse(R"([
    ["Ready to connect", ["Claude Code", "Codex", "OpenCode", "Claude Desktop", "Kimi Code", "Gemini CLI"]],
    ["Import or follow a guide", ["Cherry Studio", "DeepSeek Harness"]],
    ["Not installed", ["Antigravity"]]])"));

  // Open a tool, pick a model, connect: its file now points at the service, with the
  // user's own comment and settings kept.
  connect_from_detail(*app, "Claude Code", "claude-opus-4-1");
  Json settings = read_jsonc(claude);
  EXPECT_EQ(settings["env"]["ANTHROPIC_BASE_URL"], service_.origin());
  EXPECT_EQ(settings["env"]["ANTHROPIC_AUTH_TOKEN"], kKey);
  EXPECT_EQ(settings["env"]["ANTHROPIC_MODEL"], "claude-opus-4-1");
  EXPECT_EQ(settings["theme"], "dark");
  EXPECT_NE(test::read_file(claude).find("// Mine: keep the tests allowed"), std::string::npos);
  // The status follows once the tools are read again, just after the notice.
  EXPECT_TRUE(app->wait_until(
      "return document.querySelector('.detail-title .status-line').textContent === 'Connected';"));

  // Test the connection.
  app->click_button("Run test");
  ASSERT_TRUE(app->wait_until("const r = document.querySelector('.result');"
                              "return !!r && r.textContent.startsWith('Connection works');"));
  EXPECT_EQ(requests_to("/v1/messages"), 1u);
  save_screenshot(*app, "road-tested");

  // The user changes a setting the app wrote; restoring keeps that change and says so.
  {
    std::string text = test::read_file(claude);
    const std::string from = "\"ANTHROPIC_MODEL\": \"claude-opus-4-1\"";
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), "\"ANTHROPIC_MODEL\": \"claude-haiku-4-5\"");
    test::write_file(claude, text);
  }
  app->click_button("Restore original settings");
  app->find("dialog[open]");
  app->click("//dialog[@open]//button[normalize-space(.)='Restore original settings']");
  app->find("//dialog[@open][.//h2[starts-with(normalize-space(.), 'Restored. Kept 1 of your changes')]]");
  save_screenshot(*app, "road-kept");
  app->click_button("Got it");
  ASSERT_TRUE(wait_until_no_dialog(*app));
  settings = read_jsonc(claude);
  EXPECT_EQ(settings["env"]["ANTHROPIC_MODEL"], "claude-haiku-4-5");
  EXPECT_FALSE(settings["env"].contains("ANTHROPIC_BASE_URL"));
  go_home(*app);

  // Two tools connected, then everything restored from the settings screen.
  app->click(switch_of("Codex"));
  app->find("dialog[open] select");
  app->click_button("Connect");
  ASSERT_TRUE(app->wait_until("return !!document.querySelector('.detail .banner');"));
  EXPECT_NE(test::read_file(codex), codex_before);
  go_home(*app);
  connect_from_detail(*app, "Claude Code", "claude-sonnet-4-5");
  app->click_button("Settings");
  app->click_button("Restore all");
  app->find("dialog[open]");
  app->click("//dialog[@open]//button[normalize-space(.)='Restore all']");
  ASSERT_TRUE(wait_for_notice(*app, "Restore all ✓"));
  EXPECT_EQ(test::read_file(codex), codex_before);
  EXPECT_FALSE(read_jsonc(claude)["env"].contains("ANTHROPIC_BASE_URL"));
  app->press(kEscape);  // a kept-changes dialog, if the restore left the earlier edit in place
  wait_until_no_dialog(*app);

  // A new key: the connected tool takes it, the keyring holds it.
  app->click_button("Back");
  connect_from_detail(*app, "Claude Code", "claude-sonnet-4-5");
  change_key_in_settings(*app, kNewKey);
  ASSERT_TRUE(wait_for_notice(*app, "Change key ✓"));
  EXPECT_EQ(stored_key(), kNewKey);
  EXPECT_EQ(read_jsonc(claude)["env"]["ANTHROPIC_AUTH_TOKEN"], kNewKey);

  // Removing the key restores every tool and goes back to the welcome screen.
  app->click_button("Remove API key from this computer");
  app->click("//dialog[@open]//button[normalize-space(.)='Remove key']");
  app->find(".welcome");
  EXPECT_EQ(stored_key(), std::nullopt);
  EXPECT_FALSE(read_jsonc(claude)["env"].contains("ANTHROPIC_BASE_URL"));
  EXPECT_NE(test::read_file(claude).find("// Mine: keep the tests allowed"), std::string::npos);
  (void)claude_before;
}

TEST_F(PageRoad, ImportToolAndGuideTool) {
  const fs::path recorded = home() / "cherry-link.txt";
  register_link_recorder(home(), "cherrystudio", recorded);
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);

  // Cherry Studio takes the key through its own import link.
  app->click(row_button_of("Cherry Studio"));
  app->find("//dialog[@open][.//h2[normalize-space(.)='Import into Cherry Studio']]");
  app->click("//dialog[@open]//button[normalize-space(.)='Import']");
  ASSERT_TRUE(wait_for_notice(*app, "Sent to Cherry Studio. Confirm in its window"));
  ASSERT_TRUE(wait_for([&] { return fs::exists(recorded); }));
  EXPECT_TRUE(test::read_file(recorded).starts_with("cherrystudio://providers/api-keys?"));

  // DeepSeek Harness gets a guide with the address to type in, and a copy button.
  app->click(row_button_of("DeepSeek Harness"));
  app->find("//dialog[@open][.//h2[normalize-space(.)='Use Vellumcrest in DeepSeek Harness']]");
  EXPECT_EQ(app->execute("return document.querySelector('dialog[open] code').textContent;"),
            Json(service_.origin() + "/v1"));
  app->click_button("Copy");
  EXPECT_TRUE(wait_for_notice(*app, "Copied"));
  save_screenshot(*app, "road-guide");
  app->press(kEscape);
  EXPECT_TRUE(wait_until_no_dialog(*app));
}

TEST_F(PageRoad, FileProblemOnTheDetailScreenAndTheDiagnosticsUpload) {
  const fs::path gemini = home() / ".gemini/settings.json";
  test::write_file(gemini, "{\n  \"ui\": {\n    \"theme\": \"GitHub\",,\n  }\n}\n");
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);

  // The switch of a tool whose file cannot be read explains why on the detail screen.
  ASSERT_TRUE(app->wait_until(
      "return [...document.querySelectorAll('.tool-row')].some((r) => r.textContent.includes('Gemini CLI') &&"
      "  r.querySelector('.status-error'));"));
  app->click(switch_of("Gemini CLI"));
  app->find(".detail .banner.err");
  const std::string banner = app->execute("return document.querySelector('.detail .banner').textContent;");
  EXPECT_NE(banner.find("Nothing changed: the settings file can’t be read"), std::string::npos) << banner;
  EXPECT_NE(banner.find("~/.gemini/settings.json has an error on line 3."), std::string::npos) << banner;
  save_screenshot(*app, "road-file-problem");

  // The diagnostics: consent first, then the upload and the service's code.
  app->click("//main[contains(@class,'detail')]//section[contains(@class,'banner')]//button[normalize-space(.)="
             "'Upload diagnostic logs']");
  app->find("//dialog[@open][.//h2[normalize-space(.)='Upload diagnostic logs']]");
  EXPECT_EQ(requests_to("/api/desktop/logs"), 0u);
  app->click_button("Upload");
  app->find("//dialog[@open]//p[normalize-space(.)='Support code: DX-7Q2K']/code[normalize-space(.)='DX-7Q2K']");
  EXPECT_EQ(requests_to("/api/desktop/logs"), 1u);
  save_screenshot(*app, "road-uploaded");
  app->click_button("Got it");
  ASSERT_TRUE(wait_until_no_dialog(*app));

  // Fixed by hand, Retry clears the problem and the connect dialog follows.
  test::write_file(gemini, "{\n  \"ui\": { \"theme\": \"GitHub\" }\n}\n");
  app->click_button("Retry");
  ASSERT_TRUE(app->wait_until("return !document.querySelector('.detail .banner.err');"));
}

TEST_F(PageRoad, InputNoPersonShouldSendLeavesThePageUsable) {
  // Five folders of 95 letters: a path of about 500 characters.
  std::string deep;
  for (int i = 0; i < 5; ++i) deep += std::string(95, 'd') + "/";
  const fs::path claude_dir = home() / deep;
  test::write_file(claude_dir / "settings.json", "{ not json");
  ServiceScript script;
  script.balance = 1e300;
  auto app = launch(script, {{"CLAUDE_CONFIG_DIR", claude_dir.string()}, {"LANG", "%%garbage..tag@@"},
                             {"LANGUAGE", "%%garbage..tag@@"}, {"LC_ALL", "%%garbage..tag@@"}});
  const auto fits = [&](const std::string& where) {
    settle(*app);
    EXPECT_EQ(app->execute("return document.documentElement.scrollWidth <= document.documentElement.clientWidth;"),
              Json(true))
        << where;
  };
  app->set_window_size(720, 540);
  app->find(".welcome");
  // A language the system names as garbage: the page speaks English.
  EXPECT_EQ(app->execute("return document.documentElement.lang;"), Json("en"));

  // A mebibyte pasted into the key field, then right-to-left text typed: refused, usable.
  app->click("#key");
  app->execute(
      "const input = document.getElementById('key');"
      "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
      "set.call(input, 'vc-' + 'x'.repeat(1 << 20));"
      "input.dispatchEvent(new Event('input', { bubbles: true }));"
      "return true;");
  app->click_button("Continue");
  app->find(".kerr");
  fits("a mebibyte of key");
  app->execute(
      "const input = document.getElementById('key');"
      "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
      "set.call(input, '');"
      "input.dispatchEvent(new Event('input', { bubbles: true }));"
      "return true;");
  app->type("#key", "مفتاح שלום \u202Evc-");
  app->click_button("Continue");
  app->find(".kerr");
  fits("right-to-left key");
  save_screenshot(*app, "bad-input-key");

  // A real key: the balance of 1e300 is cut in the top bar, never past the window.
  app->execute(
      "const input = document.getElementById('key');"
      "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
      "set.call(input, '');"
      "input.dispatchEvent(new Event('input', { bubbles: true }));"
      "return true;");
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  ASSERT_TRUE(app->wait_until("return document.querySelector('.balance-value .mono').textContent.length > 300;"));
  fits("a balance of 1e300");
  save_screenshot(*app, "bad-input-balance");

  // A 500-character path in a flag banner wraps inside the window.
  app->click(name_of("Claude Code"));
  app->find(".detail .banner.err");
  EXPECT_NE(app->execute("return document.querySelector('.detail .banner').textContent;").get<std::string>().find(
                deep.substr(0, 95)),
            std::string::npos);
  fits("a 500-character path");
  save_screenshot(*app, "bad-input-path");
  app->click_button("Settings");
  app->find(".settings");
  fits("settings with a balance of 1e300");
}

TEST_F(PageRoad, AKeyChangeThatAToolDidNotTakeIsNotAnnouncedAsDone) {
  const fs::path opencode = home() / ".config/opencode/opencode.json";
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  app->click(switch_of("OpenCode"));
  app->find("dialog[open] select");
  app->click_button("Connect");
  ASSERT_TRUE(app->wait_until("const b = document.querySelector('.detail .banner');"
                              "return !!b && b.textContent.startsWith('Connected. Restart ');"));

  // Its settings file is now a folder: the new key cannot be written there.
  fs::remove(opencode);
  fs::create_directory(opencode);
  change_key_in_settings(*app, kNewKey);
  ASSERT_TRUE(wait_until_no_dialog(*app));

  // Where the user is, the tool that kept the old key is named; nothing says it worked.
  app->find("//main[contains(@class,'settings')]//section[contains(@class,'banner')][.//strong[normalize-space(.)="
            "'Couldn’t switch OpenCode to the new key']]");
  EXPECT_EQ(app->execute("const t = document.getElementById('toast');"
                         "return t.classList.contains('show') || t.textContent.includes('Change key');"),
            Json(false));
  EXPECT_EQ(stored_key(), kNewKey);
  save_screenshot(*app, "road-key-change-failed");

  // The home screen says the same, until dismissed.
  app->click_button("Got it");
  ASSERT_TRUE(app->wait_until("return !document.querySelector('.settings .banner');"));
  go_home(*app);
  EXPECT_EQ(app->execute("return !!document.querySelector('.page .banner.err');"), Json(false));
}

TEST_F(PageRoad, AnImportThatNothingOpensSaysWhatToDo) {
  // No application on this machine takes Cherry Studio's links.
  auto app = launch();
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  app->click(row_button_of("Cherry Studio"));
  app->click("//dialog[@open]//button[normalize-space(.)='Import']");
  ASSERT_TRUE(wait_for_notice(*app, "Couldn’t open Cherry Studio. Install or open Cherry Studio, then retry."));
  EXPECT_EQ(app->execute("return document.getElementById('toast').textContent.includes('disk space');"), Json(false));
  save_screenshot(*app, "road-import-failed");
  app->click("//*[@id='toast']//button[normalize-space(.)='Got it']");
  ASSERT_TRUE(app->wait_until("return !document.getElementById('toast').classList.contains('show');"));
}

TEST_F(PageRoad, AToolBlockedForThisVersionWithoutAnUpdateIsPausedNotPromisedAnUpdate) {
  ServiceScript script;
  script.rules = R"({"downloadUrl":"https://127.0.0.1/download","blocked":{"cc":["1.1.0"]}})";
  auto app = launch(script);
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app, kKey);
  // No update is offered: connecting is paused for this version; nothing promises an update.
  ASSERT_TRUE(app->wait_until(
      "return [...document.querySelectorAll('.tool-row')].some((r) => r.textContent.includes('Claude Code') &&"
      "  r.textContent.includes('Connecting is paused for this version'));"));
  app->click(name_of("Claude Code"));
  app->find(".detail .banner");
  // Never connected: restore is not mentioned, and no files are listed as changing.
  EXPECT_EQ(app->execute("return document.querySelector('.detail .banner .banner-copy').textContent;"),
            Json("Connecting is paused for this version"
                 "This version has a problem writing this tool’s settings."));
  EXPECT_EQ(app->execute("return [...document.querySelectorAll('.detail .banner button')].map((b) => b.textContent);"),
            Json::parse(R"(["Go to download", "Upload diagnostic logs"])"));
  EXPECT_EQ(app->execute("return document.body.textContent.includes('Files that will change') ||"
                         " document.body.textContent.includes('Update before connecting');"),
            Json(false));
  for (const auto& p : photograph_in_languages(*app, "road-blocked")) ADD_FAILURE() << p;
}

// The top bar's amount and the banner's words agree: -0 owes nothing, a debt is named.
TEST_F(PageRoad, TheBalanceBannerSaysWhatTheTopBarShows) {
  const struct {
    double balance;
    std::string top_bar;
    std::string banner;
  } cases[] = {
      {-0.0, "$0.00", "Your balance is 0. Top up to call models."},
      {-7.5, "-$7.50", "Your balance is -$7.50. Top up to call models."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top_bar);
    (void)secret_delete(kTestKeyringItem);
    ServiceScript script;
    script.balance = c.balance;
    auto app = launch(script);
    VC_WAIT_FOR_KEY_COMMANDS(*app);
    paste_key(*app, kKey);
    app->find("//section[contains(@class,'banner')][.//strong[normalize-space(.)='" + c.banner + "']]");
    EXPECT_EQ(app->execute("return document.querySelector('.balance-value .mono').textContent;"), Json(c.top_bar));
    if (c.balance < 0) save_screenshot(*app, "road-debt");
  }
}

}  // namespace
}  // namespace vc::e2e
