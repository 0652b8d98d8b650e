// Updates in the real window as a person meets them: an offered update on the home
// screen, installed with its progress shown, after which the new image shows the page
// again; and a required update that hides everything but its own banner.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "e2e/page_support.hpp"
#include "e2e/test_keyring.hpp"
#include "support/signed_archive.hpp"
#include "support/temp_dir.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::ServedResponse;

// Typed on the welcome screen by the tests that need the home screen; the required-update test
// never enters it.
const std::string kKey = "vc-UpdateRoadKey0123456789abcdefghijk";

// Each test runs a private copy of the application against its own HTTPS server. offer_release()
// publishes archive, feed and rules there, env() points the application at them, and the bus name
// of `instance_` tells which process is running before and after an update.
class PageUpdate : public ::testing::Test {
 protected:
  // The keyring item has one fixed name for all these tests, so a key left by an earlier run is
  // deleted first; otherwise the welcome screen might not appear. The application is copied so
  // that an update replaces the copy and not the built binary.
  PageUpdate() {
    (void)secret_delete(kTestKeyringItem);
    fs::create_directories(installed_dir());
    fs::copy_file(app_binary(), executable());
    fs::permissions(executable(), fs::perms(0755));
    test::write_install_manifest(installed_dir());
    write_tool_home(home_.path());
    route_service(server_);
  }
  // Removes the key a test saved, so the next test starts without one.
  ~PageUpdate() override { (void)secret_delete(kTestKeyringItem); }

  fs::path installed_dir() const { return dir_ / "apps/Vellumcrest"; }
  fs::path executable() const { return installed_dir() / "vellumcrest-desktop-test"; }

  // A signed release of this same executable, sent slowly enough for the page to show
  // its progress; the rules name it too.
  void offer_release(const std::string& version, const std::string& rules) {
    // The folder name carries the version and becomes the archive's single top folder, for example
    // "vellumcrest-desktop-1.2.0".
    const fs::path top = dir_ / "stage" / ("vellumcrest-desktop-" + version);
    fs::create_directories(top);
    fs::copy_file(app_binary(), top / "vellumcrest-desktop-test", fs::copy_options::overwrite_existing);
    fs::permissions(top / "vellumcrest-desktop-test", fs::perms(0755));
    test::write_install_manifest(top);
    const fs::path archive = dir_ / "stage" / ("vellumcrest-desktop_" + version + "_linux-x86_64.tar.gz");
    test::make_tar_gz(top.parent_path(), top.filename(), archive);
    // Signed once the archive is complete, since any later change to its bytes would break the
    // signature. The release comment ties the signature to the file name and version.
    const std::string signature =
        test::sign_archive(keys_, archive, test::release_comment(archive.filename().string(), version));
    // Shared ownership keeps the bytes alive after this function returns, for as long as the route
    // holds its handler, without a copy for each request.
    auto bytes = std::make_shared<const std::string>(test::read_file(archive));
    server_.route("GET", "/archive.tar.gz", [bytes](const test::FakeRequest&) {
      ServedResponse r = ServedResponse::shared(bytes);
      // At most 40 pieces, 75 ms apart, so about 3 seconds in all: 4,000,000 bytes go out in
      // pieces of 100,001. Adding 1 stops a remainder from making a 41st piece and keeps the size
      // above zero.
      r.piece_bytes = bytes->size() / 40 + 1;
      r.piece_delay = std::chrono::milliseconds(75);
      return r;
    });
    nlohmann::json feed = {
        {"version", version},
        {"platforms", {{"linux-x86_64", {{"url", server_.origin() + "/archive.tar.gz"}, {"signature", signature}}}}}};
    server_.route("GET", "/desktop/download/latest.json",
                  [text = feed.dump()](const test::FakeRequest&) { return ServedResponse::bytes(text); });
    server_.route("GET", "/desktop/desktop-rules.json",
                  [rules](const test::FakeRequest&) { return ServedResponse::bytes(rules, "application/json"); });
  }

  // Gives the same values on every call within a test, which lets the restart test call it again
  // to attach to the new process on the same port.
  std::map<std::string, std::string> env() {
    auto e = look_environment(home_.path(), server_.origin(), false, false);
    e["VC_TEST_UPDATE_FEED"] = server_.origin() + "/desktop/download/latest.json";
    e["VC_TEST_UPDATE_PUBKEY"] = keys_.pubkey;
    e["VC_TEST_CA_BUNDLE"] = authority_.ca_cert.string();
    e["VC_TEST_INSTANCE_ID"] = instance_;
    e["VC_TEST_REATTACH_INSPECTOR"] = "127.0.0.1:" + std::to_string(reattach_port_);
    return e;
  }

  // The key typed on the welcome screen; home then shows the offered version's banner.
  static bool key_to_offered_banner(AppUnderTest& app, const std::string& version) {
    app.type("#key", kKey);
    app.click_button("Continue");
    return app.wait_until("const b = document.querySelector('.page .banner strong');"
                          "return !!b && b.textContent === 'Version " + version + " is available';");
  }

  // Reads the first banner in the document; empty when there is none.
  std::string banner_text(AppUnderTest& app) {
    Json t = app.execute("const b = document.querySelector('.banner'); return b ? b.textContent : '';");
    return t.is_string() ? t.get<std::string>() : "";
  }

  // The order of these members matters: the authority and the signing keys are written under
  // `dir_`, and the server needs the authority. Destruction runs in reverse, so the server goes
  // before the files it was set up from.
  test::TempDir dir_;
  test::TempDir home_;
  test::TestAuthority authority_ = test::make_test_authority(dir_.path());
  test::MinisignKeys keys_ = test::make_minisign_keys(dir_ / "keys");
  test::HttpsServer server_{authority_};
  std::string instance_ = unique_instance_id();
  int reattach_port_ = free_port();
};

TEST_F(PageUpdate, AnOfferedUpdateInstallsWithItsProgressAndThePageComesBack) {
  offer_release("1.2.0", R"({"latest":"1.2.0"})");
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  app.find(".welcome");
  VC_WAIT_FOR_KEY_COMMANDS(app);
  ASSERT_TRUE(key_to_offered_banner(app, "1.2.0"));
  EXPECT_NE(banner_text(app).find("Vellumcrest will restart after the update."), std::string::npos);
  save_screenshot(app, "update-offered");

  // Without this wait `before` could be empty, and the first start would then look like a restart.
  ASSERT_TRUE(wait_for_bus_name(instance_, std::chrono::seconds(30)));
  const auto before = bus_name_owner(instance_);
  app.click_button("Update now");

  // What the banner says until the old image ends.
  std::set<std::string> said;
  bool shot = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  auto owner = before;
  // Ends as soon as the owner differs from `before`, whether the name is free or already taken by
  // the new process.
  while (std::chrono::steady_clock::now() < deadline && owner == before) {
    // The window can vanish in the middle of a driver call when the old process exits; that is
    // expected here and must not fail the test.
    try {
      const std::string text = banner_text(app);
      // Keeps what follows the title: "available" has 9 letters, so "Version 1.2.0 is available"
      // itself is cut off.
      if (!text.empty()) said.insert(text.substr(text.find("available") + 9));
      if (!shot && text.find("Downloading update…") != std::string::npos) {
        save_screenshot(app, "update-progress");
        shot = true;
      }
    } catch (const std::exception&) {
    }
    owner = bus_name_owner(instance_);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  bool downloading = false;
  // The trailing space demands that more text follows the ellipsis; a bare "Downloading update…"
  // does not count.
  for (const auto& s : said) downloading = downloading || s.find("Downloading update… ") != std::string::npos;
  EXPECT_TRUE(downloading) << "the banner never showed the download";
  // The loop above may have stopped while nobody owned the name, so this one waits for a new owner
  // within what remains of the same 90 seconds.
  while (std::chrono::steady_clock::now() < deadline && (!owner || owner == before)) {
    owner = bus_name_owner(instance_);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_TRUE(owner && owner != before) << "the application did not restart";

  // The new image shows the page again, with the key it keeps.
  std::unique_ptr<AppUnderTest> again;
  // Owning the bus name does not prove that the inspector accepts a driver yet, hence up to 50
  // tries with 200 ms between them.
  for (int attempt = 0; attempt < 50 && !again; ++attempt) {
    try {
      again = std::make_unique<AppUnderTest>(env(), AttachTo{"127.0.0.1:" + std::to_string(reattach_port_)});
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ASSERT_TRUE(again) << "no driver could attach to the new image";
  again->wait_for_page();
  again->find(".topbar");
  again.reset();
  // This process was started by the update and not by the test, so it is found through its bus
  // name and ended here.
  if (auto p = bus_name_pid(instance_)) ::kill(*p, SIGTERM);
}

TEST_F(PageUpdate, AFailedInstallSaysWhyAndWhatToDo) {
  // Must come before the route below, which replaces the archive with 64 KiB of 'x' while the feed
  // keeps the real archive's signature.
  offer_release("1.2.0", R"({"latest":"1.2.0"})");
  // What arrives is not the archive that was signed.
  server_.route("GET", "/archive.tar.gz",
                [](const test::FakeRequest&) { return ServedResponse::bytes(std::string(64 * 1024, 'x')); });
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  app.find(".welcome");
  VC_WAIT_FOR_KEY_COMMANDS(app);
  ASSERT_TRUE(key_to_offered_banner(app, "1.2.0"));
  app.click_button("Update now");
  // The offer's banner is already on screen, so the wait looks for the `err` class and the failure
  // title.
  ASSERT_TRUE(app.wait_until("const b = document.querySelector('.page .banner.err strong');"
                             "return !!b && b.textContent === 'Couldn’t install the update';",
                             std::chrono::seconds(60)))
      << banner_text(app);
  EXPECT_EQ(app.execute("return document.querySelector('.page .banner .banner-body').textContent;"),
            Json("The download failed its security check and wasn’t installed. Get the new version from the download "
                 "page."));
  EXPECT_EQ(app.execute("return [...document.querySelectorAll('.page .banner button')].map((b) => b.textContent);"),
            Json::parse(R"(["Update now", "Go to download", "Upload diagnostic logs", "Later"])"));
  for (const auto& p : photograph_in_languages(app, "update-install-failed")) ADD_FAILURE() << p;
  if (auto p = bus_name_pid(instance_)) ::kill(*p, SIGTERM);
}

// The minimum version alone brings up this screen: no key is entered, and even the welcome screen
// must stay hidden.
TEST_F(PageUpdate, ARequiredUpdateHidesEverythingButItsBanner) {
  offer_release("2.0.0", R"({"latest":"2.0.0","minVersion":"2.0.0"})");
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  // The banner is the page: its main landmark, its title the level-one heading.
  app.find("main.center .banner");
  ASSERT_TRUE(app.wait_until("return document.querySelector('main.center .banner h1').textContent ==="
                             " 'This version is no longer supported. Please update.';"));
  EXPECT_EQ(app.execute("return document.querySelectorAll('.welcome, .topbar, .page').length;"), Json(0));
  // One main and one h1 were already found above, so a total of 2 means there is no second of
  // either.
  EXPECT_EQ(app.execute("return document.querySelectorAll('main, h1').length;"), Json(2));
  EXPECT_EQ(app.execute("return [...document.querySelectorAll('.center .banner button')].map((b) => b.textContent);"),
            Json::parse(R"(["Update now", "Go to download", "Restore all", "Upload diagnostic logs"])"));
  settle(app);
  // Stricter than the default of "serious", which the dialog below is checked with.
  for (const auto& v : axe_violations(app, "moderate")) ADD_FAILURE() << "required update: " << v;
  save_screenshot(app, "update-required");

  // Restoring every tool stays possible; the dialog shows over the banner.
  app.click_button("Restore all");
  app.find("//dialog[@open][.//h2[normalize-space(.)='Restore settings for all tools?']]");
  for (const auto& v : axe_violations(app)) ADD_FAILURE() << "restore-all over the required update: " << v;
  app.press(kEscape);
  // EXPECT and not ASSERT, so a failure here still reaches the line that ends the application.
  EXPECT_TRUE(wait_until_no_dialog(app));
  if (auto p = bus_name_pid(instance_)) ::kill(*p, SIGTERM);
}

}  // namespace
}  // namespace vc::e2e
