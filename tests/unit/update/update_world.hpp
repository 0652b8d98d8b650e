// A world for the updater: an HTTPS feed and archive server on loopback behind a
// throw-away certificate authority, release archives made with tar and signed with
// minisign, an installed application folder, and an App whose service is the same server.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <thread>

#include "core/api/report.hpp"
#include "core/brand/brand.hpp"
#include "lib/app.hpp"
#include "lib/command.hpp"
#include "support/awaited_reporters.hpp"
#include "support/https_server.hpp"
#include "support/signed_archive.hpp"
#include "support/temp_dir.hpp"
#include "update/check_for_update.hpp"

namespace vc::test {

namespace fs = std::filesystem;

// One authority and two key pairs per test program: making them is the slow part.
inline const TestAuthority& test_authority() {
  static TempDir* dir = new TempDir();
  static const TestAuthority a = make_test_authority(dir->path());
  return a;
}
inline const MinisignKeys& release_keys() {
  static TempDir* dir = new TempDir();
  static const MinisignKeys k = make_minisign_keys(dir->path());
  return k;
}
inline const MinisignKeys& stranger_keys() {
  static TempDir* dir = new TempDir();
  static const MinisignKeys k = make_minisign_keys(dir->path());
  return k;
}

inline const std::string kExecutableName = "vellumcrest-desktop";

struct ReleaseOptions {
  std::string top = "vellumcrest-desktop-1.2.0";
  std::optional<std::string> signed_version;  // the trusted comment's; none: the release's
  std::optional<std::string> comment;         // the whole trusted comment, in place of a release's
  bool legacy = false;
  const MinisignKeys* keys = nullptr;         // none: the release keys
  bool with_executable = true;
  bool with_manifest = true;
  std::size_t padding = 0;                    // bytes of a random file, to make the archive larger
  std::function<void(const fs::path&)> extra;  // adds to the top-level folder before packing
  std::vector<std::string> tar_args;          // e.g. -P and --transform for entries a release never holds
};

struct Release {
  std::string version;
  std::string archive;
  std::string signature;
};

// The shell as a command body sees it, recording what it is asked.
class RecordingShell : public ShellAccess {
 public:
  void restart() override {
    std::lock_guard lock(mutex_);
    ++restarts_;
  }
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload.dump());
  }
  int restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  int restarts_ = 0;
  std::vector<std::pair<std::string, std::string>> events_;
};

class UpdateWorld : public testing::Test {
 protected:
  UpdateWorld() {
    fs::create_directories(installed_dir());
    write_file(executable(), "#!/bin/sh\necho 1.1.0\n");
    ::chmod(executable().c_str(), 0755);
    write_file(installed_dir() / "resources/page.dat", "old page");
    write_install_manifest(installed_dir());

    HttpClientSettings s;
    s.user_agent = "VellumcrestDesktop/1.1.0";
    s.use_proxy = false;
    s.extra_ca_file = test_authority().ca_cert.string();
    app_.api = ApiClient{server_.origin(), *HttpClient::create(s)};
    app_.brand = &brand();
    app_.data_dir = dir_ / "data";
    app_.key_cache = std::make_shared<KeyCache>();
    app_.key_cache->key = "vc-UPDATETESTKEY0123456789";  // reports never reach for the keychain
    app_.logger = std::make_shared<Logger>();
    app_.logger->log_dir = app_.data_dir / "logs";
    app_.reporter = fresh_reporter();
    app_.rules.value = default_rules();
    server_.route("POST", "/api/desktop/report", [](const FakeRequest&) { return ServedResponse::bytes("{}"); });
  }

  // A failed check or install sends its report in the background; its client's TLS state
  // lives in the same library as this world's server, whose end must not race with it.
  ~UpdateWorld() override {
    app_.reporter.reset();
    EXPECT_TRUE(reporters_.wait_all_gone()) << "a report still runs as the test ends";
  }

  // A new report budget: a report holds its kind and code back for a while.
  std::shared_ptr<Reporter> fresh_reporter() { return reporters_.make(app_.data_dir, app_.logger); }

  fs::path installed_dir() const { return dir_ / "apps/Vellumcrest"; }
  fs::path executable() const { return installed_dir() / kExecutableName; }

  Release make_release(const std::string& version, ReleaseOptions o = {}) {
    const fs::path stage = dir_ / ("stage-" + std::to_string(++made_));
    const fs::path top = stage / o.top;
    fs::create_directories(top / "resources");
    if (o.with_executable) {
      write_file(top / kExecutableName, "#!/bin/sh\necho " + version + "\n");
      ::chmod((top / kExecutableName).c_str(), 0755);
    }
    write_file(top / "resources/page.dat", "page of " + version);
    if (o.padding > 0) {
      std::string noise(o.padding, '\0');
      std::uint64_t x = 0x9E3779B97F4A7C15ull;
      for (char& c : noise) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
      }
      write_file(top / "resources/padding.bin", noise);
    }
    if (o.extra) o.extra(top);
    if (o.with_manifest) write_install_manifest(top);
    const fs::path archive = stage / ("vellumcrest-desktop_" + version + "_linux-x86_64.tar.gz");
    make_tar_gz(stage, o.top, archive, o.tar_args);
    Release r;
    r.version = version;
    r.archive = read_file(archive);
    r.signature = sign_archive(
        o.keys ? *o.keys : release_keys(), archive,
        o.comment.value_or(release_comment(archive.filename().string(), o.signed_version.value_or(version))),
        o.legacy);
    return r;
  }

  std::string feed_json(const std::string& version, const std::string& url, const std::string& signature) const {
    nlohmann::json feed = {{"version", version},
                           {"notes", "Fixes."},
                           {"pub_date", "2027-01-05T10:00:00Z"},
                           {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    return feed.dump();
  }

  // Serves the release's archive at /archive.tar.gz and a feed naming it.
  void offer(const Release& r, std::function<void(ServedResponse&)> tweak = nullptr) {
    auto bytes = std::make_shared<const std::string>(r.archive);
    server_.route("GET", "/archive.tar.gz", [bytes, tweak](const FakeRequest&) {
      ServedResponse res = ServedResponse::shared(bytes);
      if (tweak) tweak(res);
      return res;
    });
    serve_feed(feed_json(r.version, server_.origin() + "/archive.tar.gz", r.signature));
  }

  void serve_feed(std::string text, int status = 200) {
    server_.route("GET", "/feed.json", [text, status](const FakeRequest&) {
      ServedResponse res = ServedResponse::bytes(text, "application/json");
      res.status = status;
      return res;
    });
  }

  void serve_rules(std::string text) {
    server_.route("GET", "/desktop/desktop-rules.json",
                  [text](const FakeRequest&) { return ServedResponse::bytes(text, "application/json"); });
  }

  UpdaterSource source() const {
    UpdaterSource s;
    s.config.endpoints = {server_.origin() + "/feed.json"};
    s.config.pubkey = release_keys().pubkey;
    s.config.current_version = "1.1.0";
    s.config.executable = executable();
    s.client.http.user_agent = "VellumcrestDesktop/1.1.0";
    s.client.http.use_proxy = false;
    s.client.http.extra_ca_file = test_authority().ca_cert.string();
    return s;
  }

  Updater updater() const {
    auto u = Updater::build(source().config, updater_client_config(source().client));
    EXPECT_TRUE(u) << u.error().message;
    return *u;
  }

  // The log's lines without their time stamps: "INFO event k=v ...".
  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    const std::string all = read_file(app_.logger->log_dir / "desktop.log");
    std::size_t start = 0;
    while (start < all.size()) {
      auto end = all.find('\n', start);
      const std::string line = all.substr(start, end - start);
      out.push_back(line.substr(line.find(' ') + 1));
      start = end == std::string::npos ? all.size() : end + 1;
    }
    return out;
  }
  // The lines of these events only, in order.
  std::vector<std::string> log_of(std::initializer_list<std::string> events) const {
    std::vector<std::string> out;
    for (const auto& line : log_lines()) {
      const auto event = line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
      for (const auto& e : events)
        if (e == event) out.push_back(line);
    }
    return out;
  }

  // Waits until the log holds `n` lines of the event (report lines come from background tasks).
  bool wait_for_log(const std::string& event, std::size_t n) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log_of({event}).size() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return log_of({event}).size() >= n;
  }

  // The report codes the server received, once `n` have come (the sends run in the
  // background) and a little longer, so that one more would be seen.
  std::vector<std::string> reports(std::size_t n) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server_.request_count("/api/desktop/report") < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> codes;
    for (const auto& r : server_.requests())
      if (r.target == "/api/desktop/report") codes.push_back(nlohmann::json::parse(r.body).value("code", ""));
    return codes;
  }

  // The installed folder and its siblings, by name.
  std::vector<std::string> apps_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(installed_dir().parent_path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  AwaitedReporters reporters_;
  HttpsServer server_{test_authority()};
  App app_;
  RecordingShell shell_;
  int made_ = 0;
};

}  // namespace vc::test
