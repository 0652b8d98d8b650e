// The update in the real window: an installed copy of the test executable checks the
// HTTPS feed, installs a signed release of itself with progress events the page hears,
// and restarts as the new executable, which answers the page again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "e2e/driver.hpp"
#include "support/https_server.hpp"
#include "support/signed_archive.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::ServedResponse;
using test::TempDir;

ino_t inode_of(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class UpdateInTheWindow : public ::testing::Test {
 protected:
  UpdateInTheWindow() {
    fs::create_directories(installed_dir());
    fs::copy_file(app_binary(), executable());
    fs::permissions(executable(), fs::perms(0755));
    server_.route("POST", "/api/desktop/report", [](const test::FakeRequest&) { return ServedResponse::bytes("{}"); });
    server_.route("POST", "/api/desktop/event", [](const test::FakeRequest&) { return ServedResponse::bytes("{}"); });
  }

  fs::path installed_dir() const { return dir_ / "apps/Vellumcrest"; }
  fs::path executable() const { return installed_dir() / "vellumcrest-desktop-test"; }
  fs::path log_file() const { return home_.path() / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log"; }

  // A release of the same executable with a file that tells the new folder apart.
  void offer_release(const std::string& version, std::function<void(ServedResponse&)> tweak = nullptr) {
    const fs::path top = dir_ / "stage" / ("vellumcrest-desktop-" + version);
    fs::create_directories(top);
    fs::copy_file(app_binary(), top / "vellumcrest-desktop-test", fs::copy_options::overwrite_existing);
    fs::permissions(top / "vellumcrest-desktop-test", fs::perms(0755));
    test::write_file(top / "release.txt", version);
    const fs::path archive = dir_ / "stage" / ("vellumcrest-desktop_" + version + "_linux-x86_64.tar.gz");
    test::make_tar_gz(top.parent_path(), top.filename(), archive);
    const std::string signature =
        test::sign_archive(keys_, archive, test::release_comment(archive.filename().string(), version));
    auto bytes = std::make_shared<const std::string>(test::read_file(archive));
    server_.route("GET", "/archive.tar.gz", [bytes, tweak](const test::FakeRequest&) {
      ServedResponse r = ServedResponse::shared(bytes);
      // About a second and a half on the wire, so the page hears several download events.
      r.piece_bytes = bytes->size() / 30 + 1;
      r.piece_delay = std::chrono::milliseconds(50);
      if (tweak) tweak(r);
      return r;
    });
    nlohmann::json feed = {{"version", version},
                           {"platforms",
                            {{"linux-x86_64",
                              {{"url", server_.origin() + "/archive.tar.gz"}, {"signature", signature}}}}}};
    server_.route("GET", "/desktop/download/latest.json",
                  [text = feed.dump()](const test::FakeRequest&) { return ServedResponse::bytes(text); });
  }

  std::map<std::string, std::string> env() {
    auto e = app_environment(home_.path(), server_.origin(), instance_);
    e["VC_TEST_UPDATE_FEED"] = server_.origin() + "/desktop/download/latest.json";
    e["VC_TEST_UPDATE_PUBKEY"] = keys_.pubkey;
    e["VC_TEST_CA_BUNDLE"] = authority_.ca_cert.string();
    e["VC_TEST_REATTACH_INSPECTOR"] = "127.0.0.1:" + std::to_string(reattach_port_);
    return e;
  }

  // The text the page received, so key order counts.
  static std::string call_text(AppUnderTest& app, const std::string& command) {
    return app
        .execute_async("const done = arguments[arguments.length - 1];"
                       "window.__VC_IPC__.invoke(arguments[0], {})"
                       "  .then((v) => done('ok ' + JSON.stringify(v)), (e) => done('err ' + JSON.stringify(e)));",
                       Json::array({command}))
        .get<std::string>();
  }

  // The page keeps every progress event and writes each into the log as it hears it, so
  // the ones heard just before the restart are on record too.
  static void listen_for_progress(AppUnderTest& app) {
    Json r = app.execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__progress = [];"
        "window.__VC_IPC__.listen('desktop-update-progress', (p) => {"
        "  const text = JSON.stringify(p);"
        "  window.__progress.push(text);"
        "  window.__VC_IPC__.invoke('log_ui_error', {message: 'heard ' + text, stack: ''});"
        "}).then(() => done(true), (e) => done(String(e)));");
    ASSERT_EQ(r, Json(true));
  }

  std::vector<std::string> log_lines_of(const std::string& event) const {
    std::vector<std::string> out;
    std::ifstream in(log_file());
    for (std::string line; std::getline(in, line);)
      if (line.find(" " + event + " ") != std::string::npos || line.ends_with(" " + event))
        out.push_back(line.substr(line.find(' ') + 1));
    return out;
  }

  // The events as the page wrote them into the log, in the order it heard them.
  std::vector<Json> logged_progress() const {
    std::vector<Json> out;
    for (const auto& line : log_lines_of("ui_error")) {
      const auto from = line.find("heard ");
      const auto to = line.rfind("\" stack=");
      if (from == std::string::npos || to == std::string::npos || to < from) continue;
      std::string text = line.substr(from + 6, to - from - 6);
      for (auto at = text.find("\\\""); at != std::string::npos; at = text.find("\\\"", at)) text.erase(at, 1);
      out.push_back(Json::parse(text, nullptr, false));
    }
    return out;
  }

  std::vector<std::string> apps_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(installed_dir().parent_path())) names.push_back(e.path().filename());
    return names;
  }

  TempDir dir_;
  TempDir home_;
  test::TestAuthority authority_ = test::make_test_authority(dir_.path());
  test::MinisignKeys keys_ = test::make_minisign_keys(dir_ / "keys");
  test::HttpsServer server_{authority_};
  std::string instance_ = unique_instance_id();
  int reattach_port_ = free_port();
};

TEST_F(UpdateInTheWindow, CheckInstallRestartAndTheNewExecutableAnswers) {
  offer_release("1.2.0");
  server_.route("GET", "/desktop/desktop-rules.json", [](const test::FakeRequest&) {
    return ServedResponse::bytes(R"({"latest":"1.2.0","downloadUrl":"https://127.0.0.1/workspace"})");
  });
  const ino_t old_inode = inode_of(executable());
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  ASSERT_TRUE(wait_for_bus_name(instance_, std::chrono::seconds(30)));
  const auto before = bus_name_owner(instance_);
  const auto pid = bus_name_pid(instance_);
  ASSERT_TRUE(before && pid);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*pid) + "/exe"), executable());

  EXPECT_EQ(call_text(app, "check_update"),
            R"(ok {"available":true,"version":"1.2.0","required":false,"checked":true})");
  listen_for_progress(app);
  // No answer comes on success: the page ends with the process.
  app.execute("window.__VC_IPC__.invoke('install_update').then((v) => window.__installed = v,"
              " (e) => window.__install_error = e); return null;");

  // Until the old image ends, the page shows what it heard.
  std::vector<std::string> heard;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  std::optional<std::string> owner = before;
  while (std::chrono::steady_clock::now() < deadline && owner == before) {
    try {
      Json progress = app.execute("return window.__progress;");
      if (progress.is_array()) heard = progress.get<std::vector<std::string>>();
      Json error = app.execute("return window.__install_error === undefined ? null : window.__install_error;");
      ASSERT_TRUE(error.is_null()) << "install_update rejected: " << error;
    } catch (const std::exception&) {
    }
    owner = bus_name_owner(instance_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The new image takes the instance name as soon as its predecessor has let it go.
  while (std::chrono::steady_clock::now() < deadline && (!owner || owner == before)) {
    owner = bus_name_owner(instance_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(owner && owner != before) << "the application did not restart";

  // The page heard download events in order, the last with the whole archive, then install.
  EXPECT_GE(heard.size(), 2u);
  const std::vector<Json> events = logged_progress();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.back(), Json::parse(R"({"stage":"install"})"));
  const Json& done = events[events.size() - 2];
  EXPECT_EQ(done["stage"], "download");
  EXPECT_EQ(done["downloaded"], done["total"]);
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["stage"], "download");
    if (i > 0) {
      EXPECT_GT(events[i]["downloaded"].get<std::uint64_t>(), events[i - 1]["downloaded"].get<std::uint64_t>());
    }
  }
  for (std::size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(Json::parse(heard[i]), events.at(i));

  // The new executable runs from the installed path, and the old folder is gone.
  const auto new_pid = bus_name_pid(instance_);
  ASSERT_TRUE(new_pid);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*new_pid) + "/exe"), executable());
  EXPECT_NE(inode_of(executable()), old_inode);
  EXPECT_EQ(test::read_file(installed_dir() / "release.txt"), "1.2.0");
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});

  // A new driver on the new image: it answers the page.
  std::unique_ptr<AppUnderTest> again;
  for (int attempt = 0; attempt < 50 && !again; ++attempt) {
    try {
      again = std::make_unique<AppUnderTest>(env(), AttachTo{"127.0.0.1:" + std::to_string(reattach_port_)});
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ASSERT_TRUE(again) << "no driver could attach to the new image";
  again->wait_for_page();
  CallResult boot = again->call("boot");
  ASSERT_TRUE(boot.ok) << boot.value;
  EXPECT_EQ(boot.value["version"], "1.1.0");

  EXPECT_EQ(log_lines_of("update_install"), std::vector<std::string>{"INFO update_install version=1.2.0"});
  EXPECT_EQ(log_lines_of("startup").size(), 2u);
  EXPECT_TRUE(log_lines_of("update_failed").empty());
  again.reset();
  if (auto p = bus_name_pid(instance_)) ::kill(*p, SIGTERM);
}

TEST_F(UpdateInTheWindow, ATamperedArchiveIsRefusedAndTheAppGoesOn) {
  offer_release("1.2.0", [](ServedResponse& r) {
    auto b = std::make_shared<std::string>(*r.body);
    (*b)[b->size() / 2] ^= 1;
    r.body = b;
  });
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  const ino_t inode = inode_of(executable());
  EXPECT_EQ(call_text(app, "install_update"), R"(err "signature")");
  EXPECT_TRUE(app.call("boot").ok);
  EXPECT_EQ(inode_of(executable()), inode);
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});
  EXPECT_EQ(log_lines_of("update_failed"), std::vector<std::string>{"ERROR update_failed stage=download result=signature"});
}

TEST_F(UpdateInTheWindow, TheServiceUnreachableAnswersFromTheBuiltInRules) {
  auto e = env();
  e["VC_TEST_REQUEST_ORIGIN"] = "https://127.0.0.1:9";
  e["VC_TEST_UPDATE_FEED"] = "https://127.0.0.1:9/desktop/download/latest.json";
  AppUnderTest app(e, executable());
  app.wait_for_page();
  // The page's own check at start has answered once its first screen shows.
  ASSERT_TRUE(app.wait_until("return document.querySelector('#root .welcome') !== null;"));
  EXPECT_EQ(call_text(app, "check_update"),
            R"(ok {"available":false,"version":"1.1.0","required":false,"checked":false})");
  EXPECT_EQ(log_lines_of("rules_fetch"), std::vector<std::string>(2, "ERROR rules_fetch result=failed"));
  EXPECT_EQ(log_lines_of("update_check"), std::vector<std::string>(2, "ERROR update_check result=net"));
}

}  // namespace
}  // namespace vc::e2e
