// The page in the real window, as a person meets it: every screen and dialog checked by
// axe-core in both themes and photographed in the four looks (two brands, light and
// dark), and every screen and dialog laid out in each of the eleven languages in the
// smallest window without cut or overflowing text.
#include <gtest/gtest.h>

#include "e2e/page_support.hpp"
#include "e2e/test_keyring.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

const std::string kKey = "vc-LookAtTheWindow0123456789abcdefghijk";
const std::vector<std::string> kLanguages = {"en", "hi", "es", "pt-BR", "ja", "fr", "ru", "de", "ko", "zh-HK", "zh-CN"};

struct Look {
  std::string name;
  bool second_brand;
  bool dark;
};
const std::vector<Look> kLooks = {
    {"vellumcrest-light", false, false},
    {"vellumcrest-dark", false, true},
    // The light one picks its appearance, which is kept for the next start: it comes last.
    {"fennelgate-dark", true, true},
    {"fennelgate-light", true, false},
};

class PageLook : public ::testing::Test {
 protected:
  PageLook() {
    route_service(service_);
    write_tool_home(home_.path());
    (void)secret_delete(kTestKeyringItem);
  }
  ~PageLook() override { (void)secret_delete(kTestKeyringItem); }

  std::unique_ptr<AppUnderTest> launch(const Look& look) {
    auto app = std::make_unique<AppUnderTest>(look_environment(home_.path(), service_.origin(), look.second_brand,
                                                               look.dark));
    app->wait_for_page();
    return app;
  }

  // The welcome screen's key field, Continue, and the home screen with its tools.
  static void paste_key(AppUnderTest& app) {
    app.type("#key", kKey);
    app.click_button("Continue");
    app.find(".topbar");
    app.find(".tool-row");
  }

  test::FakeService service_;
  test::TempDir home_;
};

// Checks what the window shows now: no axe-core finding of this impact or more, and a
// screenshot for a person to judge.
void look_at(AppUnderTest& app, const std::string& what, const Look& look, const std::string& least_impact = "serious") {
  settle(app);
  for (const auto& v : axe_violations(app, least_impact)) ADD_FAILURE() << what << " (" << look.name << "): " << v;
  save_screenshot(app, what + "-" + look.name);
}

// A dialog opened by a click, checked, and closed with Escape as a person would.
void look_at_dialog(AppUnderTest& app, const std::string& opener, const std::string& what, const Look& look) {
  if (opener.starts_with("/") || opener.find_first_of("[.#") != std::string::npos) app.click(opener);
  else app.click_button(opener);
  app.find("dialog[open]");
  look_at(app, "dialog-" + what, look);
  app.press(kEscape);
  ASSERT_TRUE(app.wait_until("return document.querySelector('dialog[open]') === null;")) << what << " stays open";
}

TEST_F(PageLook, EveryScreenAndDialogInTheFourLooks) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    auto app = launch(look);
    // The second brand starts dark until an appearance is picked; the light look picks it.
    app->find(".welcome");
    const std::string theme = look.dark || look.second_brand ? "dark" : "light";
    EXPECT_EQ(app->execute("return document.documentElement.dataset.theme;"), Json(theme));
    EXPECT_EQ(app->execute("return document.documentElement.dataset.brand;"),
              Json(look.second_brand ? "fennelgate" : "vellumcrest"));
    if (!look.second_brand) look_at(*app, "welcome", look);
    VC_WAIT_FOR_KEY_COMMANDS(*app);
    paste_key(*app);
    if (look.second_brand && !look.dark) {
      app->click_button("Settings");
      app->click_button("Light");
      ASSERT_TRUE(app->wait_until("return document.documentElement.dataset.theme === 'light';"));
      app->click_button("Back");
    }
    look_at(*app, "home", look);
    look_at_dialog(*app, switch_of("OpenCode"), "connect", look);
    look_at_dialog(*app, "Import", "import", look);
    look_at_dialog(*app, "How to connect", "guide", look);

    app->click(name_of("Claude Code"));
    app->find(".detail-title");
    look_at(*app, "detail-ready", look);
    app->click(switch_of("Use " + std::string(look.second_brand ? "Fennelgate" : "Vellumcrest")));
    app->find("dialog[open]");
    app->click_button("Connect");
    app->find(".detail .banner");
    app->find(".detail select");
    look_at(*app, "detail-connected", look);
    look_at_dialog(*app, "Restore original settings", "restore", look);

    app->click_button("Settings");
    app->find(".settings");
    look_at(*app, "settings", look);
    look_at_dialog(*app, "Change key", "key", look);
    look_at_dialog(*app, "Restore all", "all", look);
    look_at_dialog(*app, "Remove API key from this computer", "remove", look);
    look_at_dialog(*app, "Upload diagnostic logs", "upload", look);

    // Back to the start, as a person would: the key removed, every tool restored.
    app->click_button("Remove API key from this computer");
    app->click_button("Remove key");
    app->find(".welcome");
    if (look.second_brand) look_at(*app, "welcome", look);
    app.reset();

    // A version below the rules' minimum: the update banner is the whole page.
    ServiceScript required;
    required.rules = R"({"minVersion":"9.0.0","downloadUrl":"https://127.0.0.1/download"})";
    route_service(service_, required);
    auto gated = launch(look);
    gated->find("main.center .banner h1");
    look_at(*gated, "update-required", look, "moderate");
    gated.reset();
    route_service(service_);
  }
}

TEST_F(PageLook, EveryLanguageFitsTheSmallestWindow) {
  auto app = launch(kLooks[0]);
  app->set_window_size(720, 540);
  ASSERT_TRUE(app->wait_until("return window.innerWidth <= 720 && window.innerHeight <= 540;"));
  const auto pick = [&](const std::string& lang) {
    app->click("button[aria-controls][aria-expanded]");
    app->click(".menu button[lang='" + lang + "']");
    ASSERT_TRUE(app->wait_until("return document.documentElement.lang === '" + lang + "';")) << lang;
  };
  const auto check = [&](const std::string& what, const std::string& lang) {
    settle(*app);
    for (const auto& p : layout_problems(*app)) ADD_FAILURE() << what << " in " << lang << ": " << p;
  };
  const auto check_dialog = [&](const std::string& opener, const std::string& what, const std::string& lang) {
    app->click(opener);
    app->find("dialog[open]");
    check(what, lang);
    app->press(kEscape);
    ASSERT_TRUE(wait_until_no_dialog(*app));
  };

  app->find(".welcome");
  for (const auto& lang : kLanguages) {
    pick(lang);
    check("welcome", lang);
  }
  pick("en");
  VC_WAIT_FOR_KEY_COMMANDS(*app);
  paste_key(*app);
  for (const auto& lang : kLanguages) {
    SCOPED_TRACE(lang);
    pick(lang);
    check("home", lang);
    // Each language's texts are read by a person in these, not only measured.
    save_screenshot(*app, "lang-" + lang + "-home");
    check_dialog(switch_of("OpenCode"), "connect dialog", lang);
    check_dialog(row_button_of("Cherry Studio"), "import dialog", lang);
    check_dialog(row_button_of("DeepSeek Harness"), "guide dialog", lang);
    // Scrolled down to the guide tool, a person scrolls back up to the first tool.
    app->execute("document.querySelector('.page-scroll').scrollTop = 0; return true;");
    app->click(name_of("Claude Code"));
    app->find(".detail-title");
    check("detail", lang);
    save_screenshot(*app, "lang-" + lang + "-detail");
    app->click("button[aria-label][class~='icon-button']:not(.settings-button)");  // back
    app->find(".home-title");
    app->click(".settings-button");
    app->find(".settings");
    check("settings", lang);
    save_screenshot(*app, "lang-" + lang + "-settings");
    check_dialog("//section[2]//div[contains(@class,'row')][1]//button", "key dialog", lang);
    check_dialog("//section[3]//div[contains(@class,'row')][1]//button", "restore-all dialog", lang);
    check_dialog(".settings > .center-actions button", "remove dialog", lang);
    check_dialog("//section[3]//div[contains(@class,'row')][2]//button", "upload dialog", lang);
    app->click("button[aria-label][class~='icon-button']:not(.settings-button)");
    app->find(".home-title");
  }
}

}  // namespace
}  // namespace vc::e2e
