// The update in the real window: a release made by the project's own release script
// (scripts/release.sh, a throw-away key, the test executable shipped in place of a build)
// is unpacked as the installed folder, served over HTTPS as the update, checked,
// installed with progress events the page hears, and the new executable answers after
// the restart. An executable in a folder that is not its installation never replaces it;
// the user's own files in the installed folder and a shared folder's group come through;
// what an update may not replace whole is refused and leaves nothing; and an install
// killed at any moment leaves nothing behind after the next start, while the user's own
// folders beside it stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "e2e/driver.hpp"
#include "support/folder_snapshot.hpp"
#include "support/https_server.hpp"
#include "support/run_tool.hpp"
#include "support/signed_archive.hpp"
#include "support/unprivileged.hpp"

namespace vc::e2e {
namespace {

namespace fs = std::filesystem;
using test::ServedResponse;
using test::TempDir;

constexpr const char* kVersion = "1.2.0";
constexpr const char* kPlaceholderFolder = "https://downloads.invalid/desktop";

ino_t inode_of(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// One release per test program: packing the executable is the slow part.
struct ShippedRelease {
  test::MinisignKeys keys;
  std::string name;                              // the archive's file name
  std::shared_ptr<const std::string> archive;
  Json feed;                                     // latest.json as the script wrote it
  fs::path unpacked;                             // the archive's top folder, unpacked
};

const ShippedRelease& shipped_release() {
  static TempDir* dir = new TempDir();
  static const ShippedRelease release = [] {
    ShippedRelease r;
    r.keys = test::make_minisign_keys(dir->path() / "keys");
    const fs::path out = dir->path() / "out";
    const ProcessResult made = run_process(
        {VC_SOURCE_DIR "/scripts/release.sh", kVersion, r.keys.secret_file.string()},
        {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
         {"HOME", dir->path().string()},
         {"SOURCE_DATE_EPOCH", "1800000000"},
         {"VC_RELEASE_EXECUTABLE", app_binary()},
         {"VC_RELEASE_OUT", out.string()},
         {"VC_RELEASE_URL", kPlaceholderFolder},
         // What the test executable then says of itself: this version, this key.
         {"VC_TEST_APP_VERSION", kVersion},
         {"VC_TEST_UPDATE_PUBKEY", r.keys.pubkey}},
        std::chrono::seconds(300));
    if (made.status != 0) {
      ADD_FAILURE() << "release.sh failed (" << made.status << "): " << made.out << made.err;
      return r;
    }
    r.name = std::string("vellumcrest-desktop_") + kVersion + "_linux-x86_64.tar.gz";
    r.archive = std::make_shared<const std::string>(test::read_file(out / r.name));
    r.feed = Json::parse(test::read_file(out / "latest.json"));
    fs::create_directories(dir->path() / "unpacked");
    test::must_run_tool({"tar", "-xzf", (out / r.name).string(), "-C", (dir->path() / "unpacked").string()});
    r.unpacked = dir->path() / "unpacked/vellumcrest-desktop";
    return r;
  }();
  return release;
}

class UpdateInTheWindow : public ::testing::Test {
 protected:
  UpdateInTheWindow() {
    // Installed as a user installs a release: its folder unpacked, under a name of theirs.
    fs::create_directories(installed_dir().parent_path());
    fs::copy(release().unpacked, installed_dir(), fs::copy_options::recursive);
    server_.route("POST", "/api/desktop/report", [](const test::FakeRequest&) { return ServedResponse::bytes("{}"); });
    server_.route("POST", "/api/desktop/event", [](const test::FakeRequest&) { return ServedResponse::bytes("{}"); });
  }

  static const ShippedRelease& release() { return shipped_release(); }

  fs::path installed_dir() const { return dir_ / "apps/Vellumcrest"; }
  fs::path executable() const { return installed_dir() / "vellumcrest-desktop"; }
  fs::path log_file() const { return home_.path() / "Library/Application Support/Vellumcrest Desktop/logs/desktop.log"; }

  // The script's feed, with the archive served here instead of its placeholder folder.
  void offer_release(std::function<void(ServedResponse&)> tweak = nullptr) {
    Json feed = release().feed;
    std::string& url = feed["platforms"]["linux-x86_64"]["url"].get_ref<std::string&>();
    ASSERT_EQ(url, std::string(kPlaceholderFolder) + "/" + release().name);
    url = server_.origin() + "/desktop/" + release().name;
    server_.route("GET", "/desktop/" + release().name, [bytes = release().archive, tweak](const test::FakeRequest&) {
      ServedResponse r = ServedResponse::shared(bytes);
      if (tweak) tweak(r);
      return r;
    });
    server_.route("GET", "/desktop/download/latest.json",
                  [text = feed.dump()](const test::FakeRequest&) { return ServedResponse::bytes(text); });
  }

  std::map<std::string, std::string> env() {
    auto e = app_environment(home_.path(), server_.origin(), instance_);
    e["VC_TEST_UPDATE_FEED"] = server_.origin() + "/desktop/download/latest.json";
    e["VC_TEST_UPDATE_PUBKEY"] = release().keys.pubkey;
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

  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> apps_folder() const { return names_in(installed_dir().parent_path()); }

  // The installed folder as the release unpacks, made anew (read-only folders of an
  // earlier case made writable again first, so that they can go).
  void install_release_afresh() {
    const fs::path apps = installed_dir().parent_path();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(apps, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    fs::remove_all(apps);
    fs::create_directories(apps);
    fs::copy(release().unpacked, installed_dir(), fs::copy_options::recursive);
  }

  // A signed release of this version made of these entries, offered by the feed.
  void offer_archive(const std::vector<test::ArchiveEntry>& entries) {
    const fs::path file = dir_ / "crafted.tar.gz";
    test::write_file(file, test::tar_gz_of(entries));
    const std::string signature =
        test::sign_archive(release().keys, file, test::release_comment(file.filename(), kVersion));
    Json feed = release().feed;
    feed["platforms"]["linux-x86_64"] = {{"url", server_.origin() + "/desktop/crafted.tar.gz"},
                                         {"signature", signature}};
    server_.route("GET", "/desktop/crafted.tar.gz", [bytes = std::make_shared<const std::string>(test::read_file(file))](
                                                        const test::FakeRequest&) { return ServedResponse::shared(bytes); });
    server_.route("GET", "/desktop/download/latest.json",
                  [text = feed.dump()](const test::FakeRequest&) { return ServedResponse::bytes(text); });
  }

  // The top folder of a crafted release with its executable and manifest (a stand-in that
  // starts nothing: no such release may get as far as a restart), then `more`.
  static std::vector<test::ArchiveEntry> crafted_release(std::vector<test::ArchiveEntry> more,
                                                         std::vector<std::string> listed = {}) {
    listed.insert(listed.end(), {".vellumcrest-install", "vellumcrest-desktop"});
    std::sort(listed.begin(), listed.end());
    std::string manifest;
    for (const auto& f : listed) manifest += f + "\n";
    std::vector<test::ArchiveEntry> entries = {
        {"vellumcrest-desktop/", "", 0755, true},
        {"vellumcrest-desktop/vellumcrest-desktop", "#!/bin/sh\nexit 0\n", 0755},
        {"vellumcrest-desktop/.vellumcrest-install", manifest, 0644},
    };
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  }

  // As root the system grants writes that modes forbid. This starts the executable
  // without those rights (setpriv drops them from its bounding set), as any user runs it.
  std::string without_root_overrides() {
    if (::geteuid() != 0) return executable().string();
    const fs::path wrapper = dir_ / "without-overrides";
    test::write_file(wrapper, "#!/bin/sh\nexec setpriv --bounding-set -dac_override,-dac_read_search,-fowner -- '" +
                                  executable().string() + "' \"$@\"\n");
    ::chmod(wrapper.c_str(), 0755);
    return wrapper.string();
  }

  // Calls install_update from the page and waits for its answer, longer than a script may
  // run in the driver: "err <the rejection as JSON>", or none after `limit`.
  static std::optional<std::string> install_answer(AppUnderTest& app, std::chrono::seconds limit) {
    app.execute("window.__install_answer = null;"
                "window.__VC_IPC__.invoke('install_update').then("
                "  (v) => window.__install_answer = 'ok ' + JSON.stringify(v),"
                "  (e) => window.__install_answer = 'err ' + JSON.stringify(e)); return null;");
    if (!app.wait_until("return window.__install_answer !== null;", limit)) return std::nullopt;
    return app.execute("return window.__install_answer;").get<std::string>();
  }

  // Calls install_update from the page and waits until a new image holds the instance
  // name, the old one having ended.
  bool install_and_wait_for_restart(AppUnderTest& app) {
    const auto before = bus_name_owner(instance_);
    app.execute("window.__VC_IPC__.invoke('install_update').catch((e) => window.__install_error = e); return null;");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto owner = bus_name_owner(instance_);
      if (owner && owner != before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until the application owning the instance name has gone.
  bool wait_until_gone(std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!bus_name_owner(instance_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TempDir dir_;
  TempDir home_;
  test::TestAuthority authority_ = test::make_test_authority(dir_.path());
  test::HttpsServer server_{authority_};
  std::string instance_ = unique_instance_id();
  int reattach_port_ = free_port();
};

TEST_F(UpdateInTheWindow, CheckInstallRestartAndTheNewExecutableAnswers) {
  offer_release([](ServedResponse& r) {
    // About a second and a half on the wire, so the page hears several download events.
    r.piece_bytes = r.body->size() / 30 + 1;
    r.piece_delay = std::chrono::milliseconds(50);
  });
  server_.route("GET", "/desktop/desktop-rules.json", [](const test::FakeRequest&) {
    return ServedResponse::bytes(R"({"latest":"1.2.0","downloadUrl":"https://127.0.0.1/workspace"})");
  });
  const ino_t old_folder = inode_of(installed_dir());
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

  // The new executable runs from the installed path, which holds the release as it
  // shipped, in a new folder; the old folder is gone.
  const auto new_pid = bus_name_pid(instance_);
  ASSERT_TRUE(new_pid);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*new_pid) + "/exe"), executable());
  EXPECT_NE(inode_of(executable()), old_inode);
  EXPECT_NE(inode_of(installed_dir()), old_folder);
  EXPECT_EQ(test::read_file(installed_dir() / ".vellumcrest-install"), ".vellumcrest-install\nvellumcrest-desktop\n");
  EXPECT_EQ(test::folder_snapshot(installed_dir()), test::folder_snapshot(release().unpacked));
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
  offer_release([](ServedResponse& r) {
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

// Started from a folder it shares with the user's own programs and files, the
// application refuses the update before the download and every file there stays.
TEST_F(UpdateInTheWindow, AFolderThatIsNoInstallationKeepsEveryFile) {
  const fs::path bin = home_.path() / ".local/bin";
  fs::create_directories(bin);
  fs::copy_file(app_binary(), bin / "vellumcrest-desktop");
  fs::permissions(bin / "vellumcrest-desktop", fs::perms(0755));
  test::write_file(bin / "my-tool", "#!/bin/sh\necho mine\n");
  fs::permissions(bin / "my-tool", fs::perms(0755));
  test::write_file(bin / "notes.txt", "my notes\n");
  const auto before = test::folder_snapshot(bin);
  offer_release();

  AppUnderTest app(env(), (bin / "vellumcrest-desktop").string());
  app.wait_for_page();
  EXPECT_EQ(call_text(app, "install_update"), R"(err "install")");
  EXPECT_TRUE(app.call("boot").ok);
  EXPECT_EQ(test::folder_snapshot(bin), before);
  for (const auto& name : names_in(bin.parent_path())) EXPECT_FALSE(name.starts_with(".bin.")) << name;
  // Refused before a byte of the archive was fetched.
  EXPECT_TRUE(log_lines_of("update_download_start").empty());
  EXPECT_TRUE(log_lines_of("update_install").empty());
  EXPECT_EQ(log_lines_of("update_failed"), std::vector<std::string>{"ERROR update_failed stage=install result=install"});
}

// The application killed at each moment of an install that leaves another state on
// disk: while unpacking, after the exchange, and, where the file system has no exchange
// (forced through the fault library), between and after the two renames. Whatever the
// kill left, the next start of the executable at the installed path removes every hidden
// sibling and runs the version the swap had reached. Only without the exchange can a kill
// fall between the two renames; then the installed name is missing and the whole new
// version waits beside it, where moving it back by hand (what the README says) gives a
// start like any other.
TEST_F(UpdateInTheWindow, AKilledInstallLeavesNothingAfterTheNextStart) {
  struct Case {
    const char* moment;
    bool no_exchange;
    bool new_in_place;      // the installed path holds the new version after the kill
    std::size_t siblings;   // hidden folders beside it after the kill
  };
  const Case cases[] = {
      {"unpacking", false, false, 1},
      {"after-exchange", false, true, 1},
      {"moved-in", true, true, 1},
      {"moved-aside", true, false, 2},
  };
  offer_release();
  for (const auto& c : cases) {
    const std::string name = std::string(c.moment) + (c.no_exchange ? " without exchange" : "");
    SCOPED_TRACE(name);
    fs::remove_all(installed_dir());
    fs::remove_all(installed_dir().parent_path());
    fs::create_directories(installed_dir().parent_path());
    fs::copy(release().unpacked, installed_dir(), fs::copy_options::recursive);
    const ino_t old_folder = inode_of(installed_dir());
    {
      auto e = env();
      e["LD_PRELOAD"] = VC_FAULT_INSTALL_LIBRARY;
      e["VC_INSTALL_WATCH"] = installed_dir().parent_path().string() + "/";
      e["VC_INSTALL_KILL"] = c.moment;
      if (c.no_exchange) e["VC_INSTALL_NO_EXCHANGE"] = "1";
      AppUnderTest app(e, executable());
      app.wait_for_page();
      ASSERT_TRUE(wait_for_bus_name(instance_, std::chrono::seconds(30)));
      app.execute("window.__VC_IPC__.invoke('install_update').catch((e) => window.__install_error = e); return null;");
      ASSERT_TRUE(wait_until_gone(std::chrono::seconds(120))) << "the application was not killed";
    }

    std::vector<std::string> hidden;
    for (const auto& n : apps_folder())
      if (n != "Vellumcrest") hidden.push_back(n);
    EXPECT_EQ(hidden.size(), c.siblings) << ::testing::PrintToString(hidden);
    if (!fs::exists(installed_dir())) {
      // Between the two renames: the old version aside, the new one whole beside it.
      ASSERT_FALSE(c.new_in_place);
      fs::path fresh;
      for (const auto& n : hidden)
        if (n.starts_with(".Vellumcrest.update-")) fresh = installed_dir().parent_path() / n;
      ASSERT_FALSE(fresh.empty());
      EXPECT_EQ(test::folder_snapshot(fresh), test::folder_snapshot(release().unpacked));
      fs::rename(fresh, installed_dir());
    } else {
      EXPECT_EQ(inode_of(installed_dir()) != old_folder, c.new_in_place);
    }
    const ino_t started_from = inode_of(installed_dir());

    AppUnderTest again(env(), executable());
    again.wait_for_page();
    EXPECT_TRUE(again.call("boot").ok);
    EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});
    EXPECT_EQ(inode_of(installed_dir()), started_from);
    EXPECT_EQ(test::folder_snapshot(installed_dir()), test::folder_snapshot(release().unpacked));
    EXPECT_TRUE(log_lines_of("update_failed").empty());
  }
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

// The user's own files in the installed folder (what its manifest does not list) come
// through an update with their bytes and modes, and a folder that a group of maintainers
// shares (group-writable, set-group-id) keeps its group and mode.
TEST_F(UpdateInTheWindow, TheUsersFilesAndASharedFoldersGroupComeThroughAnUpdate) {
  test::write_file(installed_dir() / "NOTES.txt", "my notes\n");
  ::chmod((installed_dir() / "NOTES.txt").c_str(), 0640);
  test::write_file(installed_dir() / "plugins/mine.js", "export default 1;\n");
  ::chmod((installed_dir() / "plugins/mine.js").c_str(), 0600);
  // Root may give the folder any group; another user a second group of theirs.
  std::optional<gid_t> group;
  if (::geteuid() == 0) group = test::kNogroupGid;
  else {
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n && !group; ++i)
      if (groups[i] != ::getegid()) group = groups[i];
  }
  if (group) ASSERT_EQ(::chown(installed_dir().c_str(), static_cast<uid_t>(-1), *group), 0);
  ASSERT_EQ(::chmod(installed_dir().c_str(), 02775), 0);
  const auto before = test::folder_snapshot(installed_dir());
  offer_release();

  auto e = env();
  e.erase("VC_TEST_REATTACH_INSPECTOR");  // the new image starts plainly
  AppUnderTest app(e, executable());
  app.wait_for_page();
  ASSERT_TRUE(wait_for_bus_name(instance_, std::chrono::seconds(30)));
  ASSERT_TRUE(install_and_wait_for_restart(app)) << "the application did not restart";

  auto expected = test::folder_snapshot(release().unpacked);
  for (const char* mine : {"NOTES.txt", "plugins", "plugins/mine.js"}) expected[mine] = before.at(mine);
  EXPECT_EQ(test::folder_snapshot(installed_dir()), expected);
  struct stat st {};
  ASSERT_EQ(::stat(installed_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02775u);
  if (group) {
    EXPECT_EQ(st.st_gid, *group);
  }
  EXPECT_EQ(apps_folder(), std::vector<std::string>{"Vellumcrest"});
  EXPECT_EQ(log_lines_of("update_install"), std::vector<std::string>{"INFO update_install version=1.2.0"});
  if (auto p = bus_name_pid(instance_)) ::kill(*p, SIGTERM);
}

// What an update may not replace whole is refused with "install", and nothing of the
// attempt remains, then or after the next start: a read-only installed folder (its old
// copy could never be removed), another user's installed folder, a signed archive whose
// path nests deeper than an archive may (each of its folders made), and a release that
// has a file of its own where the user has one. The folders are refused before the
// download, the archives once they have come. (Paths implying more folders than the
// entry bound are refused by the same road; Unpack tests that count with a small bound:
// 100,000 folders took minutes to remove again on a loaded disk.)
TEST_F(UpdateInTheWindow, WhatAnUpdateMayNotReplaceWholeIsRefusedAndLeavesNothing) {
  std::string deep = "vellumcrest-desktop";
  for (int depth = 0; depth < 33; ++depth) deep += "/n";
  struct Case {
    const char* name;
    std::function<void()> lay;
    bool before_download;
    bool as_any_user;  // without the rights that let root write anywhere
    bool needs_root;   // only root can give a folder to another user
  };
  const std::vector<Case> cases = {
      {"a read-only installed folder",
       [&] {
         offer_release();
         ::chmod(installed_dir().c_str(), 0555);
       },
       true, true, false},
      {"another user's installed folder",
       [&] {
         offer_release();
         test::give_to_nobody(installed_dir());
       },
       true, false, true},
      {"a path nested too deep", [&] { offer_archive(crafted_release({{deep + "/f", "", 0644}})); }, false, false,
       false},
      {"a file of the release's where the user has one",
       [&] {
         test::write_file(installed_dir() / "README.txt", "the user's own");
         offer_archive(crafted_release({{"vellumcrest-desktop/README.txt", "the release's"}}, {"README.txt"}));
       },
       false, false, false},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    install_release_afresh();
    fs::remove(log_file());
    c.lay();
    const fs::path apps = installed_dir().parent_path();
    const auto before = test::folder_snapshot(apps);
    const std::string binary = c.as_any_user ? without_root_overrides() : executable().string();
    {
      AppUnderTest app(env(), binary);
      app.wait_for_page();
      EXPECT_EQ(install_answer(app, std::chrono::seconds(180)), R"(err "install")");
      EXPECT_TRUE(app.call("boot").ok);
      EXPECT_EQ(test::folder_snapshot(apps), before);
    }
    ASSERT_TRUE(wait_until_gone(std::chrono::seconds(30)));
    EXPECT_EQ(log_lines_of("update_download_start").empty(), c.before_download);
    EXPECT_EQ(log_lines_of("update_failed"), std::vector<std::string>{"ERROR update_failed stage=install result=install"});
    AppUnderTest again(env(), binary);
    again.wait_for_page();
    EXPECT_TRUE(again.call("boot").ok);
    EXPECT_EQ(test::folder_snapshot(apps), before);
  }
}

// Beside the installed folder, folders of the user's own whose names look like what an
// install leaves are the user's: a start removes none of them, nor anything in them.
TEST_F(UpdateInTheWindow, TheUsersLookAlikeFoldersSurviveAStart) {
  const fs::path apps = installed_dir().parent_path();
  test::write_file(apps / ".Vellumcrest.update-Notes1/todo.txt", "the user's notes\n");
  test::write_file(apps / ".Vellumcrest.old-2024ab/photos/a.jpg", "the user's photo");
  const auto before = test::folder_snapshot(apps);
  AppUnderTest app(env(), executable());
  app.wait_for_page();
  EXPECT_TRUE(app.call("boot").ok);
  EXPECT_EQ(test::folder_snapshot(apps), before);
}

}  // namespace
}  // namespace vc::e2e
